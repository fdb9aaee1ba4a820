#pragma once

namespace quenlark {

struct MainContext;

// Selecting a topic: shows the record and highlights the first search term.
void ViewRecord(MainContext& m);
// "Save Record".
void SaveRecord(MainContext& m);
// "Delete Topic".
void DeleteTopic(MainContext& m);
// "Clear".
void ClearFields(MainContext& m);

} // namespace quenlark

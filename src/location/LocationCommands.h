#pragma once

namespace quenlark {

class RunError;
struct LocationControls;
struct MainContext;

// "Data Location" on the main window: hides the main window and shows the data location
// window, creating (and loading) it on the first opening.
void openDataLocation(MainContext& m);

// The handlers of the data location window.
void loadDataLocation(MainContext& m, LocationControls& c);
void locationDriveChanged(MainContext& m, LocationControls& c);
void locationFolderChanged(MainContext& m, LocationControls& c);
void locationFolderFailed(MainContext& m, LocationControls& c, const RunError& error);
void CancelLocation(MainContext& m, LocationControls& c);
void AcceptLocation(MainContext& m, LocationControls& c);

} // namespace quenlark

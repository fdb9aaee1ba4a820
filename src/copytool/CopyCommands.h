#pragma once

namespace quenlark {

class RunError;
struct CopyControls;
struct MainContext;

// "Copy Data" on the main window: shows the copy window (creating and loading it on the
// first opening), then hides the main window.
void openCopyWindow(MainContext& m);

// The handlers of the copy window.
void loadCopyWindow(MainContext& m, CopyControls& c);
void copyDriveChanged(MainContext& m, CopyControls& c);
void copyFolderChanged(MainContext& m, CopyControls& c);
void copyFolderFailed(MainContext& m, CopyControls& c, const RunError& error);
void SetFromPath(MainContext& m, CopyControls& c);
void SetToPath(MainContext& m, CopyControls& c);
void MakeFolder(MainContext& m, CopyControls& c);
void StartCopy(MainContext& m, CopyControls& c);
void CancelCopy(MainContext& m, CopyControls& c);

} // namespace quenlark

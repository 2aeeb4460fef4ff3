#pragma once
// "Export save" and "Import save" where the player cannot reach the data folder (the browser): the
// progress file goes out as a download, and a file the player picks comes back in through the same
// reader the store uses at start. An imported file waits beside the save until the next start
// takes it in, so the running game, which holds the old progress and saves it as it closes, can
// never write over it.
#include <functional>
#include <string>

#include "platform/object.h"
#include "platform/ui.h"

namespace Localization {
class TextLocalizeData;
}
namespace Ui {
class ToastEvent;
}

namespace Shell {

// Whether the bytes are a progress file the game reads (the store's own reader and its limits);
// why not, otherwise.
bool CheckSaveFile(const std::string& bytes, std::string& why);
// Where an imported save waits for the next start: beside the progress file.
std::string PendingImportPath(const std::string& saveFile);
// At start, before any store reads its file: an imported save takes the progress file's place, and
// the file it replaces stays as saveFile + ".before-import". A waiting file that does not read as a
// save (damaged since) is kept aside and changes nothing. True when one was taken in.
bool TakePendingImport(const std::string& saveFile);

// The settings' two buttons. Shown only where the backend has a way to move files
// (Platform::SaveTransfer); hidden otherwise.
class SaveTransferButtons : public Platform::Component {
    TM_COMPONENT(SaveTransferButtons)
  public:
    Platform::Ref<Platform::Button> exportButton;
    Platform::Ref<Platform::Button> importButton;
    std::string saveFile;  // the progress file's full path

    // Writes the stores, then hands the progress file to the player.
    void Export();
    // Opens the browser's file picker; the file goes to the handler InstallSaveImport set.
    void Import();
};

// What the game does with a picked file: one that reads as a save waits for the next start and
// the game starts again at once; any other is refused with `refused` as a toast, and nothing
// changes.
void InstallSaveImport(const std::string& saveFile, Ui::ToastEvent* toasts,
                       Localization::TextLocalizeData* refused);

}  // namespace Shell

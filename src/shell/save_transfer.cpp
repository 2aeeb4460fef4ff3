/*
 * Moves a save out of the game and into it. An import takes two steps: the handler checks the
 * picked bytes, writes them to a pending file beside the save and asks for a restart;
 * TakePendingImport checks that file again and swaps it in by renaming. Export saves the running
 * progress first and then offers the bytes of the file.
 */
#include "shell/save_transfer.h"

#include <filesystem>
#include <span>
#include <system_error>

#include "persistence/data_manager.h"
#include "persistence/nrbf.h"
#include "persistence/store_file.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/save_transfer.h"
#include "platform/world.h"
#include "shell/text_localize.h"
#include "shell/toast.h"

namespace Shell {

using Platform::Log;

bool CheckSaveFile(const std::string& bytes, std::string& why) {
    if (bytes.empty()) {
        why = "the file is empty";
        return false;
    }
    // Tested before the parse, so an oversized file is refused without being read through.
    if (bytes.size() > DataManager::Nrbf::kMaxFileBytes) {
        why = DataManager::Nrbf::kTooLargeError;
        return false;
    }
    const auto read = DataManager::Nrbf::Read(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    // The content must parse, not just have a fitting size; a reader that gives no reason gets a
    // general one.
    if (!read.data) {
        why = read.error.empty() ? std::string("not a save file") : read.error;
        return false;
    }
    return true;
}

std::string PendingImportPath(const std::string& saveFile) {
    return saveFile + ".import";
}

bool TakePendingImport(const std::string& saveFile) {
    const std::string pending = PendingImportPath(saveFile);
    // The limit is one byte above the allowed size, so a file that is just too large still reaches
    // CheckSaveFile, which names the size as the reason.
    const Platform::FileRead r = Platform::Files::ReadFile(pending, DataManager::Nrbf::kMaxFileBytes + 1);
    if (r.Missing()) return false;
    std::string why;
    if (!r.Ok() || !CheckSaveFile(r.bytes, why)) {
        Log::Error("The imported save {0} is not taken in: {1}", pending, r.Ok() ? why : r.error);
        Platform::Files::KeepAside(pending);
        return false;
    }
    std::error_code ec;
    // For GameData.dat this is GameData.dat.before-import. Renaming replaces an existing file, so
    // only the save replaced last is kept.
    const std::string before = saveFile + ".before-import";
    if (std::filesystem::exists(saveFile, ec)) {
        std::filesystem::rename(saveFile, before, ec);
        if (ec) {
            Log::Error("The imported save waits: {0} cannot be moved to {1} ({2})", saveFile, before,
                       ec.message());
            // The pending file stays where it is, so a later call can try again.
            return false;
        }
    }
    // Both names lie in the same folder, so the file changes its name and its bytes are not
    // copied.
    std::filesystem::rename(pending, saveFile, ec);
    if (ec) {
        Log::Error("The imported save {0} cannot take the place of {1}: {2}", pending, saveFile,
                   ec.message());
        std::error_code back;
        std::filesystem::rename(before, saveFile, back);
        return false;
    }
    Platform::Files::NoteWritten();
    Log::Warning("Took in the imported save; the progress it replaced is kept as {0}", before);
    return true;
}

void SaveTransferButtons::Export() {
    Platform::ISaveTransfer* transfer = Platform::SaveTransfer::Get();
    if (!transfer) return;
    // Saves first, so that the file read below holds the progress made since the last save.
    if (Platform::World::HasCurrent())
        if (Platform::Scene* scene = Platform::World::Current().ActiveScene())
            if (auto* saver = scene->FindObjectOfType<DataManager::DataManager>(true)) saver->SaveAll();
    const Platform::FileRead r = Platform::Files::ReadFile(saveFile, DataManager::Nrbf::kMaxFileBytes);
    if (!r.Ok()) {
        Log::Warning("Nothing to export: {0}", r.Missing() ? saveFile + " is not there yet" : r.error);
        return;
    }
    transfer->Offer("GameData.dat", r.bytes);
}

void SaveTransferButtons::Import() {
    if (Platform::ISaveTransfer* transfer = Platform::SaveTransfer::Get()) transfer->Ask();
}

// The handler outlives this call, so it holds its own copy of the path, while the two assets are
// held as plain pointers and may be null.
void InstallSaveImport(const std::string& saveFile, Ui::ToastEvent* toasts,
                       Localization::TextLocalizeData* refused) {
    // Both are data assets, which live for the whole run.
    Platform::SaveTransfer::SetImportHandler([saveFile, toasts, refused](const std::string& bytes) {
        std::string why;
        if (!CheckSaveFile(bytes, why)) {
            Log::Warning("The picked file is not a save and changes nothing: {0}", why);
            if (toasts && refused) toasts->InvokeEventShowToast(refused->Text());
            return;
        }
        try {
            // The save itself is left alone, because the running game can still write to it until
            // the restart.
            DataManager::WriteFileAtomically(PendingImportPath(saveFile), bytes);
        } catch (const std::exception& e) {
            Log::Error("The picked save cannot be kept: {0}", e.what());
            return;
        }
        Log::Warning("A save was imported; the game starts again with it");
        // Reached only once the pending file is written; a failed write returns above, and the
        // game goes on.
        if (Platform::ISaveTransfer* transfer = Platform::SaveTransfer::Get()) transfer->Restart();
    });
}

}  // namespace Shell

/*
 * Keeps one process-wide transfer object and one import handler, both replaceable at run time, and
 * passes picked files to the handler.
 */
#include "platform/save_transfer.h"

#include <utility>

#include "platform/log.h"

namespace Platform {

namespace {
// Built on the first call, so installing works even during static initialisation.
std::shared_ptr<ISaveTransfer>& Installed() {
    static std::shared_ptr<ISaveTransfer> transfer;
    return transfer;
}
std::function<void(const std::string&)>& Handler() {
    static std::function<void(const std::string&)> handler;
    return handler;
}
}  // namespace

// The pointer is borrowed: a later Set may destroy the object behind it.
ISaveTransfer* SaveTransfer::Get() {
    return Installed().get();
}

void SaveTransfer::Set(std::shared_ptr<ISaveTransfer> transfer) {
    Installed() = std::move(transfer);
}

void SaveTransfer::SetImportHandler(std::function<void(const std::string&)> handler) {
    Handler() = std::move(handler);
}

bool SaveTransfer::Deliver(const std::string& bytes) {
    // Calling an empty std::function would throw.
    if (!Handler()) {
        Log::Warning("A save file was picked, but nothing takes it ({0} bytes)", bytes.size());
        return false;
    }
    Handler()(bytes);
    return true;
}

}  // namespace Platform

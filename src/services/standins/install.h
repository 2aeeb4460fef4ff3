#pragma once
// The game's local stand-ins for the outside services, installed by the game itself (the
// platform only knows the client interfaces).

namespace Services::Standins {

// Installs the local ad provider (with the default load failure rate) and the local analytics
// sink wherever no client is installed yet, so a test's own client stays in place.
void InstallWhereMissing();

}  // namespace Services::Standins

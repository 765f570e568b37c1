#include "system.h"

namespace engine {
namespace {
System* g_current = nullptr;
}  // namespace

System& Sys() { return g_current ? *g_current : NativeSystem(); }

void SetSystem(System* system) { g_current = system; }

}  // namespace engine

/*
 * Keeps its own copy of the upper layers' table, so the caller's table need not outlive the call.
 */
#include "game/app/app_services.h"

namespace {
AppUpperServices g_services = {};
} // namespace

void appSetUpperServices(const AppUpperServices* services) { g_services = services ? *services : AppUpperServices{}; }

const AppUpperServices& appUpperServices() { return g_services; }

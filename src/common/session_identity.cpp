/*
 * Keeps one process-wide identity and copies it in and out under a mutex, so readers get a
 * consistent whole.
 */
#include "common/session_identity.h"

#include <mutex>

namespace {
std::mutex g_identityMutex;
TSessionIdentity g_identity;
}  // namespace

void PublishIdentity(const TSessionIdentity& identity) {
    const std::lock_guard lock(g_identityMutex);
    g_identity = identity;
}

TSessionIdentity PublishedIdentity() {
    const std::lock_guard lock(g_identityMutex);
    return g_identity;
}

#pragma once
// The order in which sql::Connection tries the servers of a list (several nodes of a cluster).

namespace sql {

// Connect and Reconnect try the servers of the list in its order, except that a server the process failed to
// reach (or lost) within the last minute, and has not reached since, is tried last, and the server that last took
// a connection of the process is tried first. ForgetServers drops what the process learnt (a test starting afresh).
void ForgetServers();

// How many times so far a connection of the process failed to reach its server or lost it (also a node found out of
// the cluster): a long read that failed while this grew met a lost server, and may run again on the next.
unsigned long long ServersLost();

}  // namespace sql

#pragma once

// The command's exit statuses, for scripts.
namespace ExitStatus {
constexpr int success = 0;       // found something / confirmed
constexpr int nothing = 1;       // nothing found, no answer in time, no connection
constexpr int badUsage = 2;      // nothing was sent
constexpr int deviceError = 3;   // the device answered with an error or refused
constexpr int noInterface = 4;   // no IPv4 address on an interface that is up
constexpr int notThatDevice = 5; // set orveldevs: another device, or more than one, answers from the address
constexpr int interrupted = 130; // Ctrl+C or SIGTERM, as a shell reports SIGINT
}

#pragma once

#include "clirequest.h"

#include <QCoreApplication>

// skelvo-cli compare: two device lists, as scan or the window's Save list
// writes them, CSV or JSON in any mix. A device is its family, serial number
// and MAC address, so a device that moved is changed, not removed and added.
class CompareCommand
{
    Q_DECLARE_TR_FUNCTIONS(CompareCommand)

public:
    // Prints the differences; the exit status: success when there are none,
    // nothing (1) when there are, badUsage (2) when a file cannot be read.
    static int run(const CliRequest &request);
};

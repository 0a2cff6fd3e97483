#pragma once

#include "clirequest.h"

#include <QCoreApplication>
#include <QStringList>

// The interfaces a search goes through: --interface checked against the
// system (for every command that takes it, watch too), and the
// `interfaces` command's listing.
class InterfacesCommand
{
    Q_DECLARE_TR_FUNCTIONS(InterfacesCommand)

public:
    // Fills request->interfaceChoice from request->interfaces. Returns an exit
    // status: success, badUsage when a name is no interface of this system,
    // or noInterface when the command would search through none, with a
    // one-line reason in *error. Warnings (a named interface that is down)
    // go to *warnings.
    static int resolve(CliRequest *request, QString *error, QStringList *warnings);

    // Prints what a scan would search; success or noInterface.
    static int list(const CliRequest &request);

    // The reason given when nothing is usable.
    static QString noUsableInterfaceText();
};

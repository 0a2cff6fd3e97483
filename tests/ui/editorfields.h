#pragma once

#include "ipaddressedit.h"

#include <QLineEdit>
#include <QList>

// The four octet fields, leftmost first: they are the editor's only line
// edits and are created in field order.
inline QList<QLineEdit *> fieldsOf(const IpAddressEdit *editor)
{
    return editor->findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly);
}

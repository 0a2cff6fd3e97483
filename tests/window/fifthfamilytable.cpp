#include "fifthfamily.h"

// Linked in place of protocols/familytable.cpp: the program's families and,
// after them in search order, the fifth.
const QList<Families::Family> &Families::all()
{
    static const QList<Family> families =
        knownFamilies()
        + QList<Family>{{FifthFamily::code, FifthFamily::name, &FifthFamily::createWorker, FifthFamily::opensWebPage}};
    return families;
}

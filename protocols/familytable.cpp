#include "families.h"

// Nothing else lives in this file: a test that links its own all() leaves
// it out of the program.
const QList<Families::Family> &Families::all()
{
    static const QList<Family> families = knownFamilies();
    return families;
}

#pragma once

// The program's own texts in the system's language, and Qt's texts (standard
// buttons, command-line help) in the same language; English where the program
// has no translation. Installs into the current application object, which owns
// the translators; a new application object needs install() again.
namespace Translations {

void install();

} // namespace Translations

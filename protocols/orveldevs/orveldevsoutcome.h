#pragma once

#include <QtGlobal>

// The words a config.set's answer comes out as: the worker's settingsApplied
// carries them, skelvo-cli prints them, the window shows them translated.
// Never device text, so a reader can compare with them.
namespace OrvelDevsOutcome {
inline constexpr const char *success = QT_TRANSLATE_NOOP("OrvelDevsController", "Success");
inline constexpr const char *failed = QT_TRANSLATE_NOOP("OrvelDevsController", "Failed");
} // namespace OrvelDevsOutcome

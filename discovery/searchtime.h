#pragma once

// How long one search listens for replies: long enough for slow devices and
// for the old family's second answer to come back.
namespace SearchTime {
constexpr int defaultMs = 8000;
}

/// \file
/// The version of joinery that these headers belong to, for the
/// preprocessor and for code. Until 1.0 a new minor version (0.2 to 0.3)
/// may change the API; a new patch version (0.2.0 to 0.2.1) never does.
#pragma once

/// The major version: 0 until the API is declared stable.
#define JOINERY_VERSION_MAJOR 0
/// The minor version: until 1.0, a new one may change the API.
#define JOINERY_VERSION_MINOR 2
/// The patch version: a new one fixes or adds, and never breaks the API.
#define JOINERY_VERSION_PATCH 0
/// The version as text, "major.minor.patch".
#define JOINERY_VERSION_STRING "0.2.0"
/// One number that orders versions, for `#if`: major * 10000 + minor * 100 + patch.
#define JOINERY_VERSION (JOINERY_VERSION_MAJOR * 10000 + JOINERY_VERSION_MINOR * 100 + JOINERY_VERSION_PATCH)

/// Everything of joinery: persistent ordered sets and maps on join-based
/// AVL trees (`tree`, `set`, `map` and the operations on them), and, in
/// the namespaces inside it, the picture model with its SVG writer
/// (`joinery::pictures`) and the tidy drawing of trees (`joinery::drawing`).
/// Names under `detail` are no part of the API.
namespace joinery {

/// JOINERY_VERSION_MAJOR, for code.
inline constexpr int version_major = JOINERY_VERSION_MAJOR;
/// JOINERY_VERSION_MINOR, for code.
inline constexpr int version_minor = JOINERY_VERSION_MINOR;
/// JOINERY_VERSION_PATCH, for code.
inline constexpr int version_patch = JOINERY_VERSION_PATCH;
/// JOINERY_VERSION_STRING, for code.
inline constexpr const char* version_string = JOINERY_VERSION_STRING;

}  // namespace joinery

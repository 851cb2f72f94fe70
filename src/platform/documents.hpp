// Where a sysop reads the whole story of zelto: each system's own place for
// it (native_documents.hpp in the system's folder), named by --help.
#pragma once

#include "native_documents.hpp"

#pragma once
// Moved to the document layer; kept so the tools' includes stay as they are.
#include "document/Magnify.h"

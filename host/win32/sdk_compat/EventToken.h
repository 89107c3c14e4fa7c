// WebView2.h includes the Windows SDK's EventToken.h, which mingw-w64 spells in lower case.
#pragma once
#include <eventtoken.h>

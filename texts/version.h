#pragma once

#define LPTPAD_VERSION "1.0.0"

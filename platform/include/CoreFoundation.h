// The Core Foundation stand-in: everything the system uses of it.
#pragma once

#include "CFBase.h"
#include "CFString.h"
#include "CFData.h"
#include "CFNumber.h"
#include "CFArray.h"
#include "CFDictionary.h"
#include "CFDate.h"
#include "CFError.h"
#include "CFURL.h"
#include "CFUUID.h"
#include "CFPropertyList.h"
#if __has_include("CFBundle.h")
#include "CFBundle.h"
#endif
#if __has_include("CFPlugIn.h")
#include "CFPlugIn.h"
#endif
#if __has_include("CFRunLoop.h")
#include "CFRunLoop.h"
#endif

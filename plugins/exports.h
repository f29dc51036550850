// What each plug-in supplies for the four exports that both share.
#pragma once

#include "plugins/host/function.h"
#include "plugins/host/grabber.h"

namespace kd {

// A new object of the plug-in's one image function.
TFunction* CreateFunction();

// True when the function works with this grabber and has kept it. Either may be null.
bool OfferGrabber(TFunction* function, TGrabber* grabber) noexcept;

}  // namespace kd

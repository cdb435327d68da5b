// Umbrella header of the plug-in interface: plug-ins include just this.
#pragma once
#include "ge_types.h"
#include "ge_math.h"
#include "ge_memory.h"
#include "c4d_plugin.h"
#include "c4d_thread.h"
#include "c4d_handle.h"
#include "c4d_basedraw.h"
#include "c4d_random.h"
#include "c4d_color.h"
#include "c4d_basebitmap.h"
#include "c4d_renderdata.h"

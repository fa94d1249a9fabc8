// The one header a host includes: the root interface ICore, the device session IKiv, the
// device scanner, the raw-data, Tesmar and history readers, the spectrum reader, the
// Tesmar setup, Result and its codes, the callback types, the CSV and Zarn output settings
// and the entry export GetKIVUtilitiesAPI.
#pragma once

#include <cstdint>

#include "kivUtilities/callbacks.h"
#include "kivUtilities/csv_parameters.h"
#include "kivUtilities/export.h"
#include "kivUtilities/icore.h"
#include "kivUtilities/idevice_scanner.h"
#include "kivUtilities/ihistory_reader.h"
#include "kivUtilities/ikiv.h"
#include "kivUtilities/iparameters_tesmar.h"
#include "kivUtilities/iraw_data.h"
#include "kivUtilities/iraw_data_tesmar.h"
#include "kivUtilities/ispectrum.h"
#include "kivUtilities/result.h"
#include "kivUtilities/zarn_parameters.h"

// The library's ICore for apiVersion KIV_UTILITIES_API_VERSION (0x00080000); null for any
// other version. The object is created by the first accepted call and shared by all.
extern "C" KIV_API kivUtilities::ICore* GetKIVUtilitiesAPI(uint32_t apiVersion);

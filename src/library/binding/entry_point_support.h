// What the generated entry points see: the runtime, the directors, the list members and
// every type that crosses the binding.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "binding/binding_runtime.h"
#include "binding/directors.h"
#include "binding/list_operations.h"
#include "kivUtilities/acquisition_constants.h"
#include "kivUtilities/ihistory_reader.h"
#include "kivUtilities/iparameters_tesmar.h"
#include "kivUtilities/iraw_data.h"
#include "kivUtilities/iraw_data_tesmar.h"
#include "kivUtilities/ispectrum.h"
#include "kivUtilities/csv_parameters.h"
#include "kivUtilities/icore.h"
#include "kivUtilities/idevice_scanner.h"
#include "kivUtilities/ikiv.h"
#include "kivUtilities/zarn_parameters.h"

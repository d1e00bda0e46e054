#pragma once

// The test status every grid-code status pane is told (state 0 stopped, 1 running, 2 paused, with the
// instrument's channel and wiring-group counts): the record of the test-view framework, whose publisher
// the grid-code test views inherit, so that one record type travels through one observer list.
#include "views/kit/testview/TestRecords.h"

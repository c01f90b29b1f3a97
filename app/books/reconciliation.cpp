#include "reconciliation.h"

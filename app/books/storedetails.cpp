#include "storedetails.h"

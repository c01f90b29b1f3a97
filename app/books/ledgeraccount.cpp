#include "ledgeraccount.h"

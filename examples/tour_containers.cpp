#include "tour.h"

#include "ZEQKel.h"

void ShowContainers() {}

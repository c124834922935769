// The header of the library made to break the rules (see a.cpp).
#pragma once
int libScale(double x);

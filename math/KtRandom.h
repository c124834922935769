#pragma once
// Random numbers in a range, drawn from the C library's generator (rand and
// srand), so that one seed gives one sequence across the program. The
// functions keep no state of their own and never report.

// A float in [a, b) (in (b, a] when b < a): a + r · (b − a) / 2³¹ with r the
// generator's next value. Equal bounds give a.
float KtRandomFloat(float a, float b);
// The value KtRandomFloat gives for the generator value r (0 to 2³¹ − 1):
// computed in double precision and rounded to float; a result that rounds
// onto b is moved to the float next to b on a's side.
float KtRandomFloatFrom(float a, float b, long r);
// The floor of KtRandomFloat(a, b).
int KtRandomInt(int a, int b);
void KtSeedRandom(unsigned seed);

#pragma once
// How a form without a window lets a child go. Motif's form, when a child
// goes, settles its other children's attachments and sorts them for layout
// at once, also before it has a window, when their sizes are not known yet
// (65535); managed later in a parent on screen, such a form is laid out from
// that list before it measures its children, which then take that size.
//
// Once mended, a child that goes from a form without a window (never shown,
// or in a container not yet shown) leaves the form's other children as they
// were, but for the sides that named it: the form lays them out, sized and
// placed as if the child had never been there, when it is first shown. A
// form with a window, or one being destroyed, is left to Motif.

// Puts the mend in place for every form made from then on, and for every
// subclass of the form whose class is first used after it. Call it once the
// X Toolkit is open and before the first form is made; calling it again adds
// nothing.
void KwMendFormDeleteChild();

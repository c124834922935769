#pragma once
// Counts of tables that widgets take from X resources. Motif reads as many
// entries of a table as its count says, from a list's `items`
// (`itemCount`), `selectedItems` (`selectedItemCount`) and
// `selectedPositions` (`selectedPositionCount`), a row column's
// `postFromList` (`postFromCount`), a text's or text field's
// `selectionArray` (`selectionArrayCount`), and a resource file may give a
// count that its table does not hold: one an item was taken out of, the
// count left. Motif then read past the table's end as the widget was made,
// and a larger count ended the program. A list given a table without its
// count kept the table as its own (Motif warns of the mismatch), never to be
// freed.
//
// Once mended, as a widget of those classes is made, a count larger than its
// table (or given with no table) is clamped to the table, with one warning
// naming the widget and the resource, and the widget is made. A table of
// strings a resource file gives is taken whole when no count (or one below
// 0) is given, and an empty one is no table. Tables a program gives as
// arguments keep their counts.

// Puts the mend in place for every list, row column, text and text field
// made from then on. Call it once the X Toolkit is open and before the first
// of them is made; calling it again adds nothing.
void KwFitResourceCounts();

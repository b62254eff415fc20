#pragma once
// The editors of the comment and material velocity lists, opened from the File menu. Both are
// modal. The comment editor works on the live comment list (list-level actions change it at
// once; OK stores the table and saves commentlist.dat); the material editor works on a copy and
// replaces and saves the live list only on OK.

// 0 after OK (list saved), 1 after Cancel or the close box.
int CommentsPanel_DisplayPanel();
// 0 after OK (live list replaced and saved), 1 after Cancel or the close box.
int MaterialVelocityList_DisplayPanel();

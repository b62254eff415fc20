#pragma once
// The editors of the comment and material velocity lists, opened from the File menu. Both are
// modal and work on a copy of their list: OK replaces the live list (the one sent to the gauges)
// and saves it; Cancel and the close box leave it as it was when the editor opened.

#include <cstddef>

// 0 after OK (list saved), 1 after Cancel or the close box.
int CommentsPanel_DisplayPanel();
// The comment picker: the user marks comments of (a copy of) the live list. On OK their texts
// are appended to `out` in list order, "\r\n" between two, when out is not null; 0. The append
// stops at outSize - 1 characters and always leaves `out` terminated. 1 after Cancel or close.
int CommentSelect_DisplayPanel(char *out, std::size_t outSize);
// 0 after OK (live list replaced and saved), 1 after Cancel or the close box.
int MaterialVelocityList_DisplayPanel();

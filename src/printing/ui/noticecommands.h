#pragma once
// Collection notices through the main window: 资料打印 > 催收通知 > 一户 and 多户,
// and the "下 一 页" button that pages through 多户. The notices are written into the
// detail box; 打印开始 prints them there, a copy never split across two pages.

namespace vendrel {

class CommandTable;
class MainView;
class Office;
struct Services;

// The page of the 多户 run last shown.
struct NoticePager {
    int page = 0;
};

// Connects the commands below to their menu items and the "下 一 页" button; the
// pager lives as long as the connections.
void connectNoticeCommands(CommandTable &commands, const Services &services, Office &office, MainView &view);

// 一户: both copies for the current subscriber; "下 一 页" hidden.
void noticeOneCommand(const Services &services, Office &office, MainView &view);
// 多户: window mode 713, the first page, "下 一 页" shown.
void noticesManyCommand(const Services &services, Office &office, MainView &view, NoticePager &pager);
// "下 一 页": the next page while the window mode is still 713; otherwise, and past
// the last page, only an empty detail box.
void nextNoticePageCommand(const Services &services, Office &office, MainView &view, NoticePager &pager);

} // namespace vendrel

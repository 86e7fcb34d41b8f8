#pragma once
// Collection notices through the main window: 资料打印 > 催收通知 > 一户 and 多户,
// and the "下 一 页" button that pages through 多户. The notices are written into the
// detail box; 打印开始 prints them there, a copy never split across two pages.

namespace vendrel {

class CommandTable;
class Office;
class Stage;
struct Services;

// The paging of 多户: the page last shown, and whether "下 一 页" still pages. 多户
// starts it; every other window job ends it, and nothing but 多户 starts it again.
struct NoticePager {
    int page = 0;
    bool running = false;

    void start()
    {
        page = 0;
        running = true;
    }
    void end() { running = false; }
};

// Connects the commands below to their menu items and the "下 一 页" button; pager
// must outlive the connections.
void connectNoticeCommands(CommandTable &commands, const Services &services, Office &office, Stage &stage,
                           NoticePager &pager);

// 一户: both copies for the current subscriber; "下 一 页" hidden.
void noticeOneCommand(const Services &services, Office &office, Stage &stage);
// 多户: starts the paging on the first page, "下 一 页" shown.
void noticesManyCommand(const Services &services, Office &office, Stage &stage, NoticePager &pager);
// "下 一 页": the next page while the paging runs; otherwise, and past the last page,
// only an empty detail box.
void nextNoticePageCommand(const Services &services, Office &office, Stage &stage, NoticePager &pager);

} // namespace vendrel

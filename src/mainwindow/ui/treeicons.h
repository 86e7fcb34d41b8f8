#pragma once
// The village tree's image list: village, village selected, subscriber, subscriber
// selected (image numbers 0 to 3), drawn here rather than shipped as files.

#include <QIcon>
#include <QPixmap>

namespace vendrel {

QPixmap treeImage(int number);
// An icon showing image normal, and image selected while its item is selected.
QIcon treeIcon(int normal, int selected);

} // namespace vendrel

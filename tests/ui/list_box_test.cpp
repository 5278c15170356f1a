#include "ui/common/list_box.h"

#include <gtest/gtest.h>

namespace {

QStringList u(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* s : items)
        out << QString::fromUtf8(s);
    return out;
}

} // namespace

TEST(SortedList, KeepsAlphabeticalOrderHoweverItemsArrive)
{
    const QStringList sorted = u({"ABBA", "beatles", "Zebra", "Алиса", "ВЕТЕР", "ветер-2", "Еда", "Ёжик", "Жук", "кино", "Кукушка"});
    QStringList scrambled = sorted;
    std::reverse(scrambled.begin(), scrambled.end());
    std::swap(scrambled[2], scrambled[7]);

    ui::TListBox oneByOne;
    for (const QString& s : scrambled)
        oneByOne.Add(s);
    EXPECT_EQ(oneByOne.Items(), sorted);

    ui::TListBox batch;
    batch.BeginUpdate();
    for (const QString& s : scrambled)
        batch.Add(s);
    EXPECT_EQ(batch.Count(), sorted.size());
    batch.EndUpdate();
    EXPECT_EQ(batch.Items(), sorted);
    EXPECT_EQ(batch.ItemIndex(), -1);
}

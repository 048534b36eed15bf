#pragma once
// A list of rows of text cells under column titles (report lists such as the database list).
// Unlike TextGrid it has no header row of its own and no always-empty last row.
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

namespace tk {

class TextList {
public:
    struct Observer {
        std::function<void(int first, int last)> beforeInsert;
        std::function<void()> afterInsert;
        std::function<void()> beforeReset;
        std::function<void()> afterReset;
        std::function<void(int row, int col)> cellChanged;
    };

    explicit TextList(QStringList titles = {}) : titles_(std::move(titles)) {}

    const QStringList& titles() const { return titles_; }
    int columnCount() const { return int(titles_.size()); }
    int rowCount() const { return int(rows_.size()); }
    QString cell(int row, int col) const;
    void setCell(int row, int col, const QString& text);
    void append(QStringList cells);
    void clear();

    // Every view model over the list registers an observer and removes it when it goes: a model
    // made for a moment (an export's) must neither take the view's place nor leave a dangling
    // observer behind. The list must outlive its observers.
    int addObserver(Observer o);
    void removeObserver(int id);

private:
    template <class F> void notify(F&& f) const
    {
        for (const auto& [id, o] : observers_)
            f(o);
    }

    QStringList titles_;
    std::vector<QStringList> rows_;
    std::vector<std::pair<int, Observer>> observers_;
    int nextObserver_ = 0;
};

} // namespace tk

/*
 * Checks the item model that presents a data set as rows and columns, without a view on top. The
 * tests change the set and read the model's cells, headers and signals, or write through setData
 * and read the set. A write goes only to the current record; a refused one returns false, and
 * takeError hands over the exception where there is one. Model rows count from 0 and recNo from 1.
 */
#include "WidgetFixture.h"

#include "platform/controls/DataSetModel.h"
#include "platform/runtime/Errors.h"

#include <QSignalSpy>

using namespace platform;
using widgettest::WidgetFixture;

namespace {

// The four columns stand for the kinds of field: a number, a text with its own title, a looked-up
// word and a calculated upper-case text.
class DataSetModelTest : public WidgetFixture {
protected:
    void SetUp() override {
        WidgetFixture::SetUp();
        model.setDataSource(source.get());
        model.setColumns({{QStringLiteral("COD_CADE"), {}, 0, false},
                          {QStringLiteral("DES_CADE"), QStringLiteral("Nombre"), 0, false},
                          {QStringLiteral("dtfEjeCuta"), {}, 64, false},
                          {QStringLiteral("DtfMayus"), {}, 0, false}});
    }
    QString text(int row, int column) const { return model.index(row, column).data().toString(); }

    DataSetModel model;
};

TEST_F(DataSetModelTest, ShowsRowsTitlesAndEveryKindOfField) {
    ASSERT_EQ(model.rowCount(), 4);
    ASSERT_EQ(model.columnCount(), 4);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Cadena")); // display label
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Nombre")); // own title
    EXPECT_EQ(text(1, 0), QStringLiteral("2"));
    EXPECT_EQ(text(1, 1), QStringLiteral("Berta"));
    EXPECT_EQ(text(1, 2), QStringLiteral("NO"));
    EXPECT_EQ(text(3, 3), QStringLiteral("DORA"));
    EXPECT_EQ(model.index(0, 0).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight,
              Qt::AlignRight);
    EXPECT_EQ(model.fieldAt(2), flagWord);
    EXPECT_EQ(ds->recNo(), 1) << "reading rows must not move the cursor";

    // Without a column list, every visible field is a column.
    upperName->setVisible(false);
    DataSetModel all;
    all.setDataSource(source.get());
    EXPECT_EQ(all.columnCount(), 4);
    EXPECT_EQ(all.headerData(3, Qt::Horizontal).toString(), QStringLiteral("dtfEjeCuta"));
}

TEST_F(DataSetModelTest, TheRowBeingInsertedAppearsAtItsPositionAndGoesOnCancel) {
    ds->moveTo(2);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    ds->insert();
    ASSERT_EQ(inserted.count(), 1);
    // rowsInserted carries parent, first and last; argument 1 is the first new row, which must be
    // the cursor's position.
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 2);
    EXPECT_EQ(model.rowCount(), 5);
    EXPECT_EQ(model.headerData(2, Qt::Vertical).toString(), QStringLiteral("*"));
    model.setData(model.index(2, 1), QStringLiteral("Nueva"));
    EXPECT_EQ(text(2, 1), QStringLiteral("Nueva"));
    // Carla was in row 2 and is pushed to 3 by the new row; the cancel below brings her back.
    EXPECT_EQ(text(3, 1), QStringLiteral("Carla"));

    ds->cancel();
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(text(2, 1), QStringLiteral("Carla"));

    ds->append();
    id->setAsInteger(9);
    ds->post();
    EXPECT_EQ(model.rowCount(), 5);
    EXPECT_EQ(text(4, 0), QStringLiteral("9"));
    // A reset would make an attached view lose its current cell, selection and open editor.
    EXPECT_EQ(reset.count(), 0) << "insert, cancel and post keep the view's position";

    ds->remove();
    EXPECT_EQ(model.rowCount(), 4);
}

TEST_F(DataSetModelTest, AWriteRepaintsTheCurrentRow) {
    ds->moveTo(1);
    ds->edit();
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    name->setAsString(QStringLiteral("Bea"));
    // How many signals one write sends is left open; the last must cover row 1 alone and reach
    // column 3, which is calculated from the name.
    ASSERT_GE(changed.count(), 1);
    const auto topLeft = changed.last().at(0).value<QModelIndex>();
    const auto bottomRight = changed.last().at(1).value<QModelIndex>();
    EXPECT_EQ(topLeft.row(), 1);
    EXPECT_EQ(bottomRight.row(), 1);
    EXPECT_EQ(bottomRight.column(), 3) << "the calculated column changes too";
    EXPECT_EQ(text(1, 3), QStringLiteral("BEA"));
}

TEST_F(DataSetModelTest, SetDataPutsTheSetIntoEditAndWritesOnlyTheCurrentRecord) {
    ds->moveTo(1);
    EXPECT_TRUE(model.setData(model.index(1, 1), QStringLiteral("Bea")));
    EXPECT_EQ(ds->state(), DataSetState::Edit);
    EXPECT_EQ(name->asString(), QStringLiteral("Bea"));
    EXPECT_FALSE(model.takeError());

    struct Refused {
        const char* why;
        QModelIndex index;
        QString text;
    };
    // The cursor is on row 1, so index (0, 1) belongs to another record, while (1, 0) is the
    // current record's numeric key. Both must leave an Error to be taken and the values unchanged.
    for (const Refused& r : {Refused{"another record", model.index(0, 1), QStringLiteral("X")},
                             Refused{"not a number", model.index(1, 0), QStringLiteral("abc")}}) {
        EXPECT_FALSE(model.setData(r.index, r.text)) << r.why;
        const std::exception_ptr error = model.takeError();
        ASSERT_TRUE(error) << r.why;
        EXPECT_THROW(std::rethrow_exception(error), Error) << r.why;
    }
    EXPECT_EQ(text(0, 1), QStringLiteral("Ana"));
    EXPECT_EQ(id->asInteger(), 2);

    source->setAutoEdit(false);
    // Ends the edit still open from above; otherwise setData would need no new edit and auto edit
    // would not be tested.
    ds->cancel();
    EXPECT_FALSE(model.setData(model.index(1, 1), QStringLiteral("Zoe")));
    EXPECT_EQ(ds->state(), DataSetState::Browse);

    EXPECT_FALSE(model.flags(model.index(0, 3)) & Qt::ItemIsEditable) << "calculated";
    EXPECT_TRUE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    model.setReadOnly(true);
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
}

TEST_F(DataSetModelTest, FollowsTheSetWhenItClosesOpensOrLosesItsSource) {
    ds->close();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.index(0, 0).data().isValid());
    // Destroys the source while the model is still bound to it; the model must forget the pointer
    // and go on answering as empty.
    source.reset();
    EXPECT_EQ(model.dataSource(), nullptr);
    EXPECT_EQ(model.rowCount(), 0);
}

} // namespace

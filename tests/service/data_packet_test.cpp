/*
 * Checks ReadDataPacket, which turns an XML data packet's METADATA field list and ROWDATA rows
 * into a DataTable, together with the table's typed accessors. Malformed input must make it return
 * false, explain why and leave the field list empty.
 */
#include "service/data_packet.h"

#include <gtest/gtest.h>

namespace velq {
namespace {

// Four field types. The second row lacks "name" and "ok", and "&amp;" must come out as "&".
constexpr const char* kPacket = R"(<?xml version="1.0" standalone="yes"?>
<DATAPACKET Version="2.0"><METADATA><FIELDS>
<FIELD attrname="id" fieldtype="i4"/><FIELD attrname="name" fieldtype="string" WIDTH="40"/>
<FIELD attrname="price" fieldtype="r8"/><FIELD attrname="ok" fieldtype="boolean"/>
</FIELDS><PARAMS/></METADATA><ROWDATA>
<ROW id="1" name="Fase &amp; uno" price="12.5" ok="TRUE"/><ROW id="2" price="-1"/>
</ROWDATA></DATAPACKET>)";

TEST(DataPacket, ReadsFieldsAndRows) {
    DataTable t;
    std::string why;
    ASSERT_TRUE(ReadDataPacket(kPacket, t, why)) << why;
    ASSERT_EQ(t.fields.size(), 4u);
    EXPECT_EQ(t.fields[1].type, FieldType::String);
    EXPECT_EQ(t.fields[1].width, 40);
    EXPECT_EQ(t.fields[2].type, FieldType::Float);
    ASSERT_EQ(t.RowCount(), 2u);
    EXPECT_EQ(t.Text(0, 1), "Fase & uno");
    // The typed accessors return something to dereference; here row 1, column 0 reads back as the
    // integer 2.
    EXPECT_EQ(*t.Int(1, 0), 2);
    EXPECT_DOUBLE_EQ(*t.Float(0, 2), 12.5);
    EXPECT_TRUE(*t.Bool(0, 3));
    EXPECT_FALSE(t.rows[1][1].has_value()); // missing attribute = NULL
    // FieldIndex ignores case: "PRICE" finds "price" at index 2.
    EXPECT_EQ(t.FieldIndex("PRICE"), 2);
}

TEST(DataPacket, RejectsMalformedPackets) {
    // Empty text, an unterminated tag, a wrong root, a packet with no METADATA, and a FIELD
    // without attrname.
    const char* bad[] = {
        "",
        "<DATAPACKET",
        "<OTHER/>",
        "<DATAPACKET Version=\"2.0\"/>",
        "<DATAPACKET><METADATA><FIELDS><FIELD fieldtype=\"i4\"/></FIELDS></METADATA></DATAPACKET>",
    };
    for (const char* xml : bad) {
        SCOPED_TRACE(xml);
        DataTable t;
        std::string why;
        EXPECT_FALSE(ReadDataPacket(xml, t, why));
        EXPECT_FALSE(why.empty());
        EXPECT_TRUE(t.fields.empty());
    }
}

} // namespace
} // namespace velq

// The record sheet: its bands, labels and ruled table, the date, the photo, the printed PDF.
#include "RecordSheet.h"

#include "report/Print.h"
#include "report/Render.h"

#include "PdfTools.h"

#include <QFontMetricsF>
#include <QRegion>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// One label as the sheet must hold it: band 0 is the title band and band 1 the body, pixelSize and
// bounds are in design pixels, and bounds are relative to the band's top left.
struct ExpectedLabel {
    int band;
    const char *name;
    const char *text; // empty for the data labels and QSj, which the fill sets
    const char *family;
    int pixelSize;
    bool bold;
    QRect bounds;
};

// Every label of the sheet in template order: the title band, then the body band's section
// headings, each item's number, heading and data label, and the signature captions. Bounds
// reach from the label's place to its cell's right and bottom border lines.
// clang-format off
const ExpectedLabel kExpectedLabels[] = {
    {0, "QRLabel1", "学籍信息登记表", "宋体", 19, true, {304, 0, 418, 35}},
    {0, "QRLabel2", "学校（盖章）", "宋体", 13, false, {16, 20, 536, 15}},
    {0, "QSj", "", "宋体", 13, false, {552, 20, 170, 15}},
    {1, "QRLabel3", "学生个人基础信息", "宋体", 13, true, {300, 5, 420, 17}},
    {1, "QRLabel4", "学生个人辅助信息", "宋体", 13, true, {300, 182, 420, 16}},
    {1, "QRLabel5", "学生学籍基本信息", "宋体", 13, true, {300, 290, 420, 18}},
    {1, "QRLabel6", "学生个人联系信息", "宋体", 13, true, {300, 400, 420, 18}},
    {1, "QRLabel7", "学生个人扩展信息", "宋体", 13, true, {300, 510, 420, 18}},
    {1, "QRLabel8", "学生上下学交通信息", "宋体", 13, true, {300, 664, 420, 18}},
    {1, "QRLabel9", "学生家庭成员及监护人信息", "宋体", 13, true, {284, 730, 436, 18}},
    {1, "QRLabel10", "1", "宋体", 13, false, {16, 26, 24, 18}},
    {1, "QRLabel11", "个人标识码(学籍号)", "宋体", 11, false, {42, 26, 102, 18}},
    {1, "q1", "", "楷体_GB2312", 13, true, {152, 26, 119, 18}},
    {1, "QRLabel12", "2", "宋体", 13, false, {16, 48, 24, 18}},
    {1, "QRLabel13", "姓  名☆", "宋体", 13, false, {67, 48, 77, 18}},
    {1, "q2", "", "楷体_GB2312", 13, true, {152, 48, 119, 18}},
    {1, "QRLabel14", "3", "宋体", 13, false, {16, 72, 24, 16}},
    {1, "QRLabel15", "性  别☆", "宋体", 13, false, {67, 72, 77, 16}},
    {1, "q3", "", "楷体_GB2312", 13, true, {152, 72, 119, 16}},
    {1, "QRLabel16", "4", "宋体", 13, false, {16, 94, 24, 16}},
    {1, "QRLabel17", "出生日期☆", "宋体", 13, false, {61, 94, 83, 16}},
    {1, "q4", "", "楷体_GB2312", 13, true, {152, 94, 119, 16}},
    {1, "QRLabel18", "5", "宋体", 13, false, {16, 114, 24, 18}},
    {1, "QRLabel19", "出生地☆", "宋体", 13, false, {67, 114, 77, 18}},
    {1, "q5", "", "楷体_GB2312", 13, true, {152, 114, 119, 18}},
    {1, "QRLabel20", "6", "宋体", 13, false, {16, 136, 24, 18}},
    {1, "QRLabel21", "籍  贯☆", "宋体", 13, false, {67, 136, 77, 18}},
    {1, "q6", "", "楷体_GB2312", 13, true, {152, 136, 208, 18}},
    {1, "QRLabel22", "7", "宋体", 13, false, {16, 160, 24, 16}},
    {1, "QRLabel23", "民  族☆", "宋体", 13, false, {67, 160, 77, 16}},
    {1, "q7", "", "楷体_GB2312", 13, true, {152, 160, 208, 16}},
    {1, "QRLabel24", "8", "宋体", 13, false, {376, 26, 24, 18}},
    {1, "QRLabel25", "国籍(地区)☆", "宋体", 13, false, {416, 26, 88, 18}},
    {1, "q8", "", "楷体_GB2312", 13, true, {512, 26, 208, 18}},
    {1, "QRLabel26", "9", "宋体", 13, false, {376, 48, 24, 18}},
    {1, "QRLabel27", "身份证件类型☆", "宋体", 13, false, {408, 48, 96, 18}},
    {1, "q9", "", "楷体_GB2312", 13, true, {512, 48, 208, 18}},
    {1, "QRLabel28", "10", "宋体", 13, false, {372, 72, 28, 16}},
    {1, "QRLabel29", "身份证件号☆", "宋体", 13, false, {412, 72, 92, 16}},
    {1, "q10", "", "楷体_GB2312", 13, true, {508, 72, 212, 16}},
    {1, "QRLabel30", "11", "宋体", 13, false, {372, 94, 28, 16}},
    {1, "QRLabel31", "港澳台侨外☆", "宋体", 13, false, {412, 94, 92, 16}},
    {1, "q11", "", "楷体_GB2312", 13, true, {508, 94, 212, 16}},
    {1, "QRLabel32", "12", "宋体", 13, false, {372, 114, 28, 18}},
    {1, "QRLabel33", "政治面貌", "宋体", 13, false, {420, 114, 84, 18}},
    {1, "q12", "", "楷体_GB2312", 13, true, {508, 114, 212, 18}},
    {1, "QRLabel34", "13", "宋体", 13, false, {372, 136, 28, 18}},
    {1, "QRLabel35", "健康状况☆", "宋体", 13, false, {420, 136, 84, 18}},
    {1, "q13", "", "楷体_GB2312", 13, true, {508, 136, 212, 18}},
    {1, "QRLabel36", "14", "宋体", 13, false, {12, 202, 28, 18}},
    {1, "QRLabel37", "姓名拼音", "宋体", 13, false, {60, 202, 84, 18}},
    {1, "q14", "", "楷体_GB2312", 13, true, {148, 202, 212, 18}},
    {1, "QRLabel38", "15", "宋体", 13, false, {12, 226, 28, 16}},
    {1, "QRLabel39", "曾用名", "宋体", 13, false, {68, 226, 76, 16}},
    {1, "q15", "", "楷体_GB2312", 13, true, {148, 226, 212, 16}},
    {1, "QRLabel40", "16", "宋体", 13, false, {12, 248, 28, 16}},
    {1, "QRLabel41", "身份证件有效期", "宋体", 13, false, {44, 248, 100, 16}},
    {1, "q16", "", "楷体_GB2312", 13, true, {148, 248, 212, 16}},
    {1, "QRLabel42", "17", "宋体", 13, false, {12, 268, 28, 18}},
    {1, "QRLabel43", "血  型", "宋体", 13, false, {68, 268, 76, 18}},
    {1, "q17", "", "楷体_GB2312", 13, true, {148, 268, 212, 18}},
    {1, "QRLabel44", "18", "宋体", 13, false, {372, 204, 28, 16}},
    {1, "QRLabel45", "户口所在地☆", "宋体", 13, false, {412, 204, 92, 16}},
    {1, "q18", "", "楷体_GB2312", 13, true, {508, 204, 212, 16}},
    {1, "QRLabel46", "19", "宋体", 13, false, {372, 226, 28, 16}},
    {1, "QRLabel47", "户口性质☆", "宋体", 13, false, {420, 226, 84, 16}},
    {1, "q19", "", "楷体_GB2312", 13, true, {508, 226, 212, 16}},
    {1, "QRLabel48", "20", "宋体", 13, false, {372, 249, 28, 15}},
    {1, "QRLabel49", "特  长", "宋体", 13, false, {428, 249, 76, 15}},
    {1, "q20", "", "楷体_GB2312", 13, true, {508, 249, 212, 15}},
    {1, "QRLabel50", "21", "宋体", 13, false, {12, 312, 28, 18}},
    {1, "QRLabel51", "学籍辅号", "宋体", 13, false, {52, 312, 92, 18}},
    {1, "q21", "", "楷体_GB2312", 13, true, {148, 312, 212, 18}},
    {1, "QRLabel52", "22", "宋体", 13, false, {12, 336, 28, 16}},
    {1, "QRLabel53", "班内学号", "宋体", 13, false, {52, 336, 92, 16}},
    {1, "q22", "", "楷体_GB2312", 13, true, {148, 336, 212, 16}},
    {1, "QRLabel54", "23", "宋体", 13, false, {12, 357, 28, 17}},
    {1, "QRLabel55", "年  级☆", "宋体", 13, false, {60, 357, 84, 17}},
    {1, "q23", "", "楷体_GB2312", 13, true, {148, 357, 212, 17}},
    {1, "QRLabel56", "24", "宋体", 13, false, {12, 379, 28, 17}},
    {1, "QRLabel57", "班  级☆", "宋体", 13, false, {60, 379, 84, 17}},
    {1, "q24", "", "楷体_GB2312", 13, true, {148, 379, 212, 17}},
    {1, "QRLabel58", "25", "宋体", 13, false, {372, 312, 28, 18}},
    {1, "QRLabel59", "入学年月☆", "宋体", 13, false, {420, 312, 84, 18}},
    {1, "q25", "", "楷体_GB2312", 13, true, {508, 312, 212, 18}},
    {1, "QRLabel60", "26", "宋体", 13, false, {372, 336, 28, 16}},
    {1, "QRLabel61", "入学方式☆", "宋体", 13, false, {420, 336, 84, 16}},
    {1, "q26", "", "楷体_GB2312", 13, true, {508, 336, 212, 16}},
    {1, "QRLabel62", "27", "宋体", 13, false, {372, 357, 28, 17}},
    {1, "QRLabel63", "就读方式☆", "宋体", 13, false, {420, 357, 84, 17}},
    {1, "q27", "", "楷体_GB2312", 13, true, {508, 357, 212, 17}},
    {1, "QRLabel64", "28", "宋体", 13, false, {372, 379, 28, 17}},
    {1, "QRLabel65", "学生来源", "宋体", 13, false, {420, 379, 84, 17}},
    {1, "q28", "", "楷体_GB2312", 13, true, {508, 379, 212, 17}},
    {1, "QRLabel66", "29", "宋体", 13, false, {12, 422, 28, 18}},
    {1, "QRLabel67", "现住址☆", "宋体", 13, false, {52, 422, 60, 18}},
    {1, "q29", "", "楷体_GB2312", 13, true, {116, 422, 244, 18}},
    {1, "QRLabel68", "30", "宋体", 13, false, {12, 444, 28, 18}},
    {1, "QRLabel69", "通信地址☆", "宋体", 13, false, {44, 444, 68, 18}},
    {1, "q30", "", "楷体_GB2312", 13, true, {116, 444, 244, 18}},
    {1, "QRLabel70", "31", "宋体", 13, false, {12, 468, 28, 16}},
    {1, "QRLabel71", "家庭住址☆", "宋体", 13, false, {44, 468, 68, 16}},
    {1, "q31", "", "楷体_GB2312", 13, true, {116, 468, 244, 16}},
    {1, "QRLabel72", "32", "宋体", 13, false, {12, 490, 28, 16}},
    {1, "QRLabel73", "联系电话☆", "宋体", 13, false, {44, 490, 68, 16}},
    {1, "q32", "", "楷体_GB2312", 13, true, {116, 490, 244, 16}},
    {1, "QRLabel74", "33", "宋体", 13, false, {372, 422, 28, 18}},
    {1, "QRLabel75", "邮政编码☆", "宋体", 13, false, {412, 422, 92, 18}},
    {1, "q33", "", "楷体_GB2312", 13, true, {508, 422, 212, 18}},
    {1, "QRLabel76", "34", "宋体", 13, false, {372, 444, 28, 18}},
    {1, "QRLabel77", "电子信箱", "宋体", 13, false, {412, 444, 92, 18}},
    {1, "q34", "", "楷体_GB2312", 13, true, {508, 444, 212, 18}},
    {1, "QRLabel78", "35", "宋体", 13, false, {372, 468, 28, 16}},
    {1, "QRLabel79", "主页地址", "宋体", 13, false, {412, 468, 92, 16}},
    {1, "q35", "", "楷体_GB2312", 13, true, {508, 468, 212, 16}},
    {1, "QRLabel80", "36", "宋体", 13, false, {12, 534, 28, 16}},
    {1, "QRLabel81", "是否独生子女☆", "宋体", 13, false, {66, 534, 110, 16}},
    {1, "q36", "", "楷体_GB2312", 13, true, {180, 534, 180, 16}},
    {1, "QRLabel82", "37", "宋体", 13, false, {12, 558, 28, 14}},
    {1, "QRLabel83", "是否受过学前教育☆", "宋体", 13, false, {50, 558, 126, 14}},
    {1, "q37", "", "楷体_GB2312", 13, true, {180, 558, 180, 14}},
    {1, "QRLabel84", "38", "宋体", 13, false, {12, 578, 28, 16}},
    {1, "QRLabel85", "是否留守儿童☆", "宋体", 13, false, {58, 578, 118, 16}},
    {1, "q38", "", "楷体_GB2312", 13, true, {180, 578, 180, 16}},
    {1, "QRLabel86", "39", "宋体", 13, false, {12, 598, 28, 18}},
    {1, "QRLabel87", "是否孤儿☆", "宋体", 13, false, {74, 598, 102, 18}},
    {1, "q39", "", "楷体_GB2312", 13, true, {180, 598, 180, 18}},
    {1, "QRLabel88", "40", "宋体", 13, false, {12, 622, 28, 16}},
    {1, "QRLabel89", "是否烈士或优抚子女☆", "宋体", 13, false, {45, 622, 131, 16}},
    {1, "q40", "", "楷体_GB2312", 13, true, {180, 622, 180, 16}},
    {1, "QRLabel90", "42", "宋体", 13, false, {372, 534, 28, 16}},
    {1, "QRLabel91", "随班就读", "宋体", 13, false, {420, 534, 84, 16}},
    {1, "q41", "", "楷体_GB2312", 13, true, {508, 534, 212, 16}},
    {1, "QRLabel92", "41", "宋体", 13, false, {12, 644, 28, 16}},
    {1, "QRLabel93", "是否进城务工人员随迁子女☆", "宋体", 9, false, {48, 644, 128, 16}},
    {1, "q42", "", "楷体_GB2312", 13, true, {180, 644, 180, 16}},
    {1, "QRLabel94", "43", "宋体", 13, false, {372, 558, 28, 14}},
    {1, "QRLabel95", "残疾人类型", "宋体", 13, false, {412, 558, 92, 14}},
    {1, "q43", "", "楷体_GB2312", 13, true, {508, 558, 212, 14}},
    {1, "QRLabel96", "44", "宋体", 13, false, {372, 578, 28, 16}},
    {1, "QRLabel97", "是否购买学位", "宋体", 13, false, {412, 578, 92, 16}},
    {1, "q44", "", "楷体_GB2312", 13, true, {508, 578, 212, 16}},
    {1, "QRLabel98", "45", "宋体", 13, false, {372, 598, 28, 18}},
    {1, "QRLabel99", "是否需要申请资助", "宋体", 12, false, {404, 598, 100, 18}},
    {1, "q45", "", "楷体_GB2312", 13, true, {508, 598, 212, 18}},
    {1, "QRLabel100", "46", "宋体", 13, false, {372, 622, 28, 16}},
    {1, "QRLabel101", "是否享受一补☆", "宋体", 13, false, {408, 622, 96, 16}},
    {1, "q46", "", "楷体_GB2312", 13, true, {508, 622, 212, 16}},
    {1, "QRLabel102", "47", "宋体", 13, false, {12, 688, 28, 16}},
    {1, "QRLabel103", "是否需要乘坐校车", "宋体", 13, false, {52, 688, 124, 16}},
    {1, "q47", "", "楷体_GB2312", 13, true, {180, 688, 180, 16}},
    {1, "QRLabel104", "48", "宋体", 13, false, {12, 712, 28, 14}},
    {1, "QRLabel105", "上下学交通方式", "宋体", 13, false, {60, 712, 116, 14}},
    {1, "q48", "", "楷体_GB2312", 13, true, {180, 712, 180, 14}},
    {1, "QRLabel106", "49", "宋体", 13, false, {372, 688, 28, 16}},
    {1, "QRLabel107", "上下学距离(公里)", "宋体", 12, false, {404, 688, 100, 16}},
    {1, "q49", "", "楷体_GB2312", 13, true, {508, 688, 212, 16}},
    {1, "QRLabel108", "50", "宋体", 13, false, {12, 754, 28, 16}},
    {1, "QRLabel109", "家庭成员或监护人姓名☆", "宋体", 12, false, {42, 754, 134, 16}},
    {1, "q50", "", "楷体_GB2312", 13, true, {180, 754, 180, 16}},
    {1, "QRLabel110", "51", "宋体", 13, false, {12, 775, 28, 17}},
    {1, "QRLabel111", "关  系☆", "宋体", 13, false, {66, 775, 78, 17}},
    {1, "q51", "", "楷体_GB2312", 13, true, {148, 775, 212, 17}},
    {1, "QRLabel112", "52", "宋体", 13, false, {12, 797, 28, 17}},
    {1, "QRLabel113", "身份证件类型", "宋体", 13, false, {52, 797, 92, 17}},
    {1, "q52", "", "楷体_GB2312", 13, true, {148, 797, 212, 17}},
    {1, "QRLabel114", "53", "宋体", 13, false, {12, 818, 28, 18}},
    {1, "QRLabel115", "民  族", "宋体", 13, false, {68, 818, 76, 18}},
    {1, "q53", "", "楷体_GB2312", 13, true, {148, 818, 212, 18}},
    {1, "QRLabel116", "54", "宋体", 13, false, {12, 840, 28, 18}},
    {1, "QRLabel117", "现住址☆", "宋体", 13, false, {63, 840, 81, 18}},
    {1, "q54", "", "楷体_GB2312", 13, true, {148, 840, 212, 18}},
    {1, "QRLabel118", "55", "宋体", 13, false, {12, 862, 28, 18}},
    {1, "QRLabel119", "职  务", "宋体", 13, false, {68, 862, 76, 18}},
    {1, "q55", "", "楷体_GB2312", 13, true, {148, 862, 212, 18}},
    {1, "QRLabel120", "56", "宋体", 13, false, {372, 754, 28, 16}},
    {1, "QRLabel121", "联系电话☆", "宋体", 13, false, {420, 754, 84, 16}},
    {1, "q56", "", "楷体_GB2312", 13, true, {508, 754, 212, 16}},
    {1, "QRLabel122", "57", "宋体", 13, false, {372, 775, 28, 17}},
    {1, "QRLabel123", "是否监护人☆", "宋体", 13, false, {412, 775, 92, 17}},
    {1, "q57", "", "楷体_GB2312", 13, true, {508, 775, 212, 17}},
    {1, "QRLabel124", "58", "宋体", 13, false, {372, 797, 28, 17}},
    {1, "QRLabel125", "身份证件号", "宋体", 13, false, {412, 797, 92, 17}},
    {1, "q58", "", "楷体_GB2312", 13, true, {508, 797, 212, 17}},
    {1, "QRLabel126", "59", "宋体", 13, false, {372, 818, 28, 18}},
    {1, "QRLabel127", "户口所在地☆", "宋体", 13, false, {412, 818, 92, 18}},
    {1, "q59", "", "楷体_GB2312", 13, true, {508, 818, 212, 18}},
    {1, "QRLabel128", "60", "宋体", 13, false, {372, 840, 28, 18}},
    {1, "QRLabel129", "工作单位", "宋体", 13, false, {420, 840, 84, 18}},
    {1, "q60", "", "楷体_GB2312", 13, true, {508, 840, 212, 18}},
    {1, "QRLabel130", "61", "宋体", 13, false, {12, 889, 28, 17}},
    {1, "QRLabel131", "家庭成员或监护人姓名☆", "宋体", 12, false, {42, 890, 134, 16}},
    {1, "q61", "", "楷体_GB2312", 13, true, {180, 889, 180, 17}},
    {1, "QRLabel132", "62", "宋体", 13, false, {12, 910, 28, 18}},
    {1, "QRLabel133", "关  系☆", "宋体", 13, false, {66, 911, 78, 17}},
    {1, "q62", "", "楷体_GB2312", 13, true, {148, 910, 212, 18}},
    {1, "QRLabel134", "63", "宋体", 13, false, {12, 934, 28, 16}},
    {1, "QRLabel135", "身份证件类型", "宋体", 13, false, {52, 933, 92, 17}},
    {1, "q63", "", "楷体_GB2312", 13, true, {148, 934, 212, 16}},
    {1, "QRLabel136", "64", "宋体", 13, false, {12, 956, 28, 16}},
    {1, "QRLabel137", "民  族", "宋体", 13, false, {68, 954, 76, 18}},
    {1, "q64", "", "楷体_GB2312", 13, true, {148, 956, 212, 16}},
    {1, "QRLabel138", "65", "宋体", 13, false, {12, 977, 28, 17}},
    {1, "QRLabel139", "现住址☆", "宋体", 13, false, {63, 976, 81, 18}},
    {1, "q65", "", "楷体_GB2312", 13, true, {148, 977, 212, 17}},
    {1, "QRLabel140", "66", "宋体", 13, false, {12, 998, 28, 18}},
    {1, "QRLabel141", "职  务", "宋体", 13, false, {68, 998, 76, 18}},
    {1, "q66", "", "楷体_GB2312", 13, true, {148, 998, 212, 18}},
    {1, "QRLabel142", "67", "宋体", 13, false, {372, 889, 28, 17}},
    {1, "QRLabel143", "联系电话☆", "宋体", 13, false, {420, 890, 84, 16}},
    {1, "q67", "", "楷体_GB2312", 13, true, {508, 889, 212, 17}},
    {1, "QRLabel144", "68", "宋体", 13, false, {372, 910, 28, 18}},
    {1, "QRLabel145", "是否监护人☆", "宋体", 13, false, {412, 911, 92, 17}},
    {1, "q68", "", "楷体_GB2312", 13, true, {508, 910, 212, 18}},
    {1, "QRLabel146", "69", "宋体", 13, false, {372, 934, 28, 16}},
    {1, "QRLabel147", "身份证件号", "宋体", 13, false, {412, 933, 92, 17}},
    {1, "q69", "", "楷体_GB2312", 13, true, {508, 934, 212, 16}},
    {1, "QRLabel148", "70", "宋体", 13, false, {372, 956, 28, 16}},
    {1, "QRLabel149", "户口所在地☆", "宋体", 13, false, {412, 954, 92, 18}},
    {1, "q70", "", "楷体_GB2312", 13, true, {508, 956, 212, 16}},
    {1, "QRLabel150", "71", "宋体", 13, false, {372, 977, 28, 17}},
    {1, "QRLabel151", "工作单位", "宋体", 13, false, {420, 976, 84, 18}},
    {1, "q71", "", "楷体_GB2312", 13, true, {508, 977, 212, 17}},
    {1, "QRLabel152", "家长（签字）", "宋体", 13, false, {0, 1020, 168, 66}},
    {1, "QRLabel153", "班主任（签字）", "宋体", 13, false, {168, 1020, 184, 66}},
    {1, "QRLabel154", "学籍管理员（签字）", "宋体", 13, false, {352, 1020, 200, 66}},
    {1, "QRLabel155", "主管领导（签字）", "宋体", 13, false, {552, 1020, 170, 66}},
};
// clang-format on

// The item rows of the table, top to bottom, with the left half's heading and value cells.
struct ItemRowCells {
    // One item row: its top edge plus the x and width of the left half's heading and value cells;
    // the right half's cells sit at fixed positions in the test below.
    int top, headingX, headingWidth, valueX, valueWidth;
};
// 39 item rows, 4 per line of the table, so 39 × 6 cells plus 8 heading bars gives the 242
// rectangles checked below; the first five rows have narrow value cells (144 + 128 ends at 272) to
// leave room for the photo.
const ItemRowCells kItemRows[] = {
    {22, 40, 105, 144, 128},  {44, 40, 105, 144, 128},  {66, 40, 105, 144, 128},  {88, 40, 105, 144, 128},
    {110, 40, 105, 144, 128}, {132, 40, 105, 144, 217}, {154, 40, 105, 144, 217}, {198, 40, 105, 144, 217},
    {220, 40, 105, 144, 217}, {242, 40, 105, 144, 217}, {264, 40, 105, 144, 217}, {308, 40, 105, 144, 217},
    {330, 40, 105, 144, 217}, {352, 40, 105, 144, 217}, {374, 40, 105, 144, 217}, {418, 40, 73, 112, 249},
    {440, 40, 73, 112, 249},  {462, 40, 73, 112, 249},  {484, 40, 73, 112, 249},  {528, 40, 137, 176, 185},
    {550, 40, 137, 176, 185}, {572, 40, 137, 176, 185}, {594, 40, 137, 176, 185}, {616, 40, 137, 176, 185},
    {638, 40, 137, 176, 185}, {682, 40, 137, 176, 185}, {704, 40, 137, 176, 185}, {748, 40, 137, 176, 185},
    {770, 40, 105, 144, 217}, {792, 40, 105, 144, 217}, {814, 40, 105, 144, 217}, {836, 40, 105, 144, 217},
    {858, 40, 105, 144, 217}, {884, 40, 137, 176, 185}, {906, 40, 105, 144, 217}, {928, 40, 105, 144, 217},
    {950, 40, 105, 144, 217}, {972, 40, 105, 144, 217}, {994, 40, 105, 144, 217},
};

// In body band design pixels; it fills the gap between the narrow value cells of items 1 to 5 and
// the right half, which starts at x 360.
const QRect kPhotoBox(273, 24, 86, 106);

// Every value is "值" plus its index, so a label's text shows which grid column it was taken from;
// only a few columns carry real-looking data.
QStringList StudentValues()
{
    QStringList values;
    for (int i = 0; i < TQR::kValueCount; ++i)
        values << QStringLiteral("值%1").arg(i);
    values[0] = values[13] = values[22] = QString(); // never filled by the import
    values[1] = QStringLiteral("张三");
    values[9] = QStringLiteral("110101200001011234");
    values[24] = QStringLiteral("2019-09");
    // The leading, inner and trailing blanks let the fill test show that values are kept exactly
    // as given.
    values[28] = QStringLiteral(" 北京市 东城区 ");
    return values;
}

// A solid colour, so the raster tests can tell photo pixels from ink and paper by colour alone.
QImage RedPhoto()
{
    QImage photo(100, 120, QImage::Format_RGB32);
    photo.fill(Qt::red);
    return photo;
}

const QDate kDate(2024, 3, 5);

// Red allows some softening at edges; White demands all channels above 250, so even a light grey
// anti-aliased pixel counts as ink.
bool Red(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }
bool White(QRgb c) { return qRed(c) > 250 && qGreen(c) > 250 && qBlue(c) > 250; }

// Orders rectangles by top, then left, then size; the row walk in RectanglesOfTheRuledTable relies
// on this giving rows top to bottom and each row's cells left to right.
bool Less(const QRect &a, const QRect &b)
{
    return std::make_tuple(a.y(), a.x(), a.width(), a.height()) < std::make_tuple(b.y(), b.x(), b.width(), b.height());
}

std::vector<QRect> ShapeBoxes(const report::Band &band)
{
    std::vector<QRect> boxes;
    for (const report::Shape &s : band.shapes)
        boxes.push_back(s.bounds);
    return boxes;
}

} // namespace

TEST(RecordSheet, PageBandsAndPhotoBox)
{
    TQR sheet;
    const report::Page &page = sheet.page();
    EXPECT_EQ(page.title, QStringLiteral("学籍信息登记表"));
    EXPECT_EQ(page.paperMm, QSizeF(210, 297));
    EXPECT_EQ(page.marginsMm, QMarginsF(9.5, 8.0, 9.5, 7.0));
    ASSERT_EQ(page.bands.size(), 2u);
    EXPECT_EQ(page.bands[0].name, QStringLiteral("QRBand1"));
    EXPECT_EQ(QSize(page.bands[0].width, page.bands[0].height), QSize(722, 35));
    EXPECT_EQ(page.bands[1].name, QStringLiteral("QRBand2"));
    EXPECT_EQ(QSize(page.bands[1].width, page.bands[1].height), QSize(722, 1086));

    // 3 labels in the title band, plus 7 section headings, 71 items × 3 labels and 4 signature
    // captions in the body: 3 + 7 + 213 + 4 = 227.
    EXPECT_EQ(page.bands[0].labels.size() + page.bands[1].labels.size(), 227u);
    EXPECT_TRUE(page.bands[0].shapes.empty());
    // 8 heading bars plus 39 item rows of 6 cells.
    EXPECT_EQ(page.bands[1].shapes.size(), 242u);
    ASSERT_TRUE(page.bands[0].images.empty());
    ASSERT_EQ(page.bands[1].images.size(), 1u);
    EXPECT_EQ(page.bands[1].images[0].name, QStringLiteral("QRImage1"));
    EXPECT_EQ(page.bands[1].images[0].bounds, kPhotoBox);
    // QRImage1 returns a reference into the page itself, so setting its picture changes what the
    // page draws.
    EXPECT_EQ(&sheet.QRImage1(), &sheet.page().bands[1].images[0]);
}

TEST(RecordSheet, EveryLabelForOneStudent)
{
    const QStringList values = StudentValues();
    const report::Page page = BuildRecordSheet(values, RedPhoto(), kDate, QLocale::c());
    // One cursor per band: the expected list interleaves the bands, and within each band the
    // labels must come in exactly this order.
    std::size_t next[2] = {0, 0};
    for (const ExpectedLabel &e : kExpectedLabels) {
        const auto &labels = page.bands[e.band].labels;
        ASSERT_LT(next[e.band], labels.size()) << e.name;
        const report::Label &label = labels[next[e.band]++];
        const QString name = QString::fromUtf8(e.name);
        QString text = QString::fromUtf8(e.text);
        // QSj is checked first because the test for data labels below is a case-sensitive
        // lowercase 'q', which all the "QRLabel" names fail.
        if (name == QStringLiteral("QSj"))
            text = QStringLiteral("打印时间：2024/3/5");
        else if (name.startsWith(QLatin1Char('q')))
            text = values[TQR::ValueColumn(name.mid(1).toInt())];
        EXPECT_EQ(label.name, name);
        EXPECT_EQ(label.text, text) << e.name;
        EXPECT_EQ(label.font, (report::Font{QString::fromUtf8(e.family), e.pixelSize, e.bold})) << e.name;
        EXPECT_EQ(label.bounds, e.bounds) << e.name;
        EXPECT_EQ(label.align, report::Align::Left) << e.name;
        EXPECT_TRUE(label.opaque) << e.name;
        if (name.startsWith(QLatin1Char('q'))) {
            // A value is kept whole within the inside of its own cell.
            EXPECT_EQ(label.overflow, report::Overflow::Fit) << e.name;
            // A data label's room must be exactly the inside of some table cell, the cell shrunk
            // by its one-pixel border on each side, and must contain the label's own bounds.
            const auto &shapes = page.bands[1].shapes;
            EXPECT_TRUE(std::any_of(shapes.begin(), shapes.end(), [&](const report::Shape &cell) {
                return cell.bounds.adjusted(1, 1, -1, -1) == label.room && label.room.contains(label.bounds);
            })) << e.name;
        } else {
            // Fixed texts of the form are clipped, not scaled to fit.
            EXPECT_EQ(label.overflow, report::Overflow::Clip) << e.name;
        }
    }
    // The cursors must reach the ends of both label lists, so the sheet holds no label beyond
    // those listed.
    EXPECT_EQ(next[0], page.bands[0].labels.size());
    EXPECT_EQ(next[1], page.bands[1].labels.size());
}

// The grid holds the distance in column 47 and the transport in column 48; each is printed in
// the row of its own heading.
TEST(RecordSheet, DistanceAndTransportStandUnderTheirOwnHeadings)
{
    QStringList values = StudentValues();
    values[47] = QStringLiteral("1.5");
    values[48] = QStringLiteral("步行");
    const report::Page page = BuildRecordSheet(values, QImage(), kDate, QLocale::c());
    // Returns the bounds of the first body label with exactly this text, or a null rectangle; the
    // values chosen occur nowhere else on the sheet.
    const auto labelWith = [&](const QString &text) {
        const auto &labels = page.bands[1].labels;
        auto it = std::find_if(labels.begin(), labels.end(), [&](const report::Label &l) { return l.text == text; });
        return it == labels.end() ? QRect() : it->bounds;
    };
    struct Pair {
        QString heading, value;
    };
    for (const Pair &p : {Pair{QStringLiteral("上下学距离(公里)"), QStringLiteral("1.5")},
                          Pair{QStringLiteral("上下学交通方式"), QStringLiteral("步行")}}) {
        const QRect heading = labelWith(p.heading), value = labelWith(p.value);
        ASSERT_FALSE(heading.isNull() || value.isNull()) << p.heading.toStdString();
        // Tops within 8 pixels put value and heading in the same row, since rows are 22 pixels
        // apart.
        EXPECT_LE(std::abs(heading.top() - value.top()), 8) << p.heading.toStdString();
        // Both must lie in the same half of the table, which divides at x 360.
        EXPECT_EQ(heading.left() < 360, value.left() < 360) << p.heading.toStdString();
    }
}

TEST(RecordSheet, RectanglesOfTheRuledTable)
{
    TQR sheet;
    const report::Band &body = sheet.page().bands[1];

    std::vector<QRect> expected;
    // Seven full-width section heading bars, one above each section of items.
    for (int top : {0, 176, 286, 396, 506, 660, 726})
        expected.emplace_back(0, top, 721, 23);
    // A thin bar, 5 pixels high, separates the first family member's block from the second.
    expected.emplace_back(0, 880, 721, 5);
    for (const ItemRowCells &r : kItemRows) {
        // Each item row has number, heading and value cells on the left and the same three on the
        // right.
        for (QRect cell : {QRect(0, r.top, 41, 23), QRect(r.headingX, r.top, r.headingWidth, 23),
                           QRect(r.valueX, r.top, r.valueWidth, 23), QRect(360, r.top, 41, 23),
                           QRect(400, r.top, 105, 23), QRect(504, r.top, 217, 23)})
            expected.push_back(cell);
    }
    ASSERT_EQ(expected.size(), 242u);
    std::vector<QRect> actual = ShapeBoxes(body);
    // Both lists are sorted the same way, so the comparison does not depend on the order in which
    // the sheet adds its shapes.
    std::sort(expected.begin(), expected.end(), Less);
    std::sort(actual.begin(), actual.end(), Less);
    EXPECT_EQ(actual, expected);
    for (const report::Shape &s : body.shapes) {
        EXPECT_EQ(s.kind, report::Shape::Rectangle);
        EXPECT_EQ(s.penWidth, 1);
    }

    // Neighbours share their border lines: no two interiors meet, and the rows stack from 0 to
    // 1016 on a pitch of one pixel less than their height, each row's cells spanning 0 to 721
    // (beside the photo, the left value cells end at 272 and the right half starts at 360).
    for (std::size_t i = 0; i < actual.size(); ++i)
        for (std::size_t j = i + 1; j < actual.size(); ++j)
            EXPECT_FALSE(actual[i].adjusted(1, 1, -1, -1).intersects(actual[j].adjusted(1, 1, -1, -1)))
                << i << " " << j;
    // y is where the next row must start, cellsEnd the exclusive right end of the previous cell in
    // the current row.
    int y = 0, cellsEnd = 0;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        const QRect &r = actual[i];
        // A cell at x 0 starts a row, which must begin on the previous row's bottom line: a bar at
        // 0 with height 23 puts the next row at 22.
        if (r.x() == 0) {
            EXPECT_EQ(r.y(), y) << "row gap or overlap at " << r.y();
            y = r.y() + r.height() - 1;
        } else if (cellsEnd == 272) {
            // After a narrow value cell ending at 272, the next cell may jump to 360, but only in
            // the photo rows with tops 22 to 110.
            EXPECT_TRUE(r.x() == 360 && r.y() >= 22 && r.y() <= 110) << "gap outside the photo rows at " << r.y();
        } else {
            // Otherwise a cell starts on its left neighbour's last column: a heading at 40 with
            // width 105 gives cellsEnd 145, and the value cell starts at 144.
            EXPECT_EQ(r.x(), cellsEnd - 1) << "cell gap at " << r.x() << "," << r.y();
        }
        cellsEnd = r.x() + r.width();
        // The last cell of a row, where the next rectangle has another top, must reach 721; 504 +
        // 217 does.
        if (i + 1 == actual.size() || actual[i + 1].y() != r.y()) {
            EXPECT_EQ(cellsEnd, 721) << "row at " << r.y();
        }
    }
    // The last item row starts at 994 and is 23 high, so the rows end at 994 + 23 - 1 = 1016.
    EXPECT_EQ(y, 1016);

    // The photo stands in the gap right of the value cells of items 1 to 5, touching nothing.
    for (const QRect &r : actual)
        EXPECT_FALSE(r.intersects(kPhotoBox)) << r.x() << "," << r.y();
    // This area lies inside the narrow value cells' right edge at 271, the right half's left line
    // at 360 and the heading bar's bottom line, so the photo keeps at least one pixel clear of
    // every line.
    EXPECT_TRUE(QRect(272, 23, 88, 109).contains(kPhotoBox));
}

TEST(RecordSheet, DateCaptionFollowsTheLocale)
{
    struct Case {
        QLocale locale;
        QString text;
    };
    for (const Case &c : {Case{QLocale::c(), QStringLiteral("2024/3/5")},
                          Case{QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("2024/3/5")},
                          Case{QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("3/5/24")}}) {
        // The short date format comes from the locale: year/month/day in the C and Chinese
        // locales, month/day/two-digit year in the US English one.
        EXPECT_EQ(ShortDateText(kDate, c.locale), c.text) << c.locale.name().toStdString();
        TQR sheet;
        // The fill is given the same locale, so the caption must use the same text ShortDateText
        // returns.
        FillRecordSheet(sheet, StudentValues(), QImage(), kDate, c.locale);
        EXPECT_EQ(sheet.QSj().text, QStringLiteral("打印时间：") + c.text);
    }
}

TEST(RecordSheet, EachFillReplacesEverythingOfThePreviousStudent)
{
    TQR sheet;
    FillRecordSheet(sheet, StudentValues(), RedPhoto(), kDate, QLocale::c());
    EXPECT_EQ(sheet.q(29).text, QStringLiteral(" 北京市 东城区 ")); // values are not trimmed
    EXPECT_EQ(sheet.q(71).text, QStringLiteral("值70"));
    EXPECT_FALSE(sheet.QRImage1().picture.isNull());

    // Only two values, no photo and the following day: whatever the first fill set must not
    // survive.
    FillRecordSheet(sheet, {QStringLiteral("A"), QStringLiteral("李四")}, QImage(), kDate.addDays(1), QLocale::c());
    EXPECT_EQ(sheet.q(1).text, QStringLiteral("A"));
    EXPECT_EQ(sheet.q(2).text, QStringLiteral("李四"));
    // q is numbered from 1, so the loop runs up to kValueCount inclusive.
    for (int i = 3; i <= TQR::kValueCount; ++i)
        EXPECT_TRUE(sheet.q(i).text.isEmpty()) << i;
    EXPECT_TRUE(sheet.QRImage1().picture.isNull());
    EXPECT_EQ(sheet.QSj().text, QStringLiteral("打印时间：2024/3/6"));
}

TEST(RecordSheet, PrintedPdfPlacesTheTextsWithinOneMillimetre)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sheet.pdf"));
    const report::Page page = BuildRecordSheet(StudentValues(), RedPhoto(), kDate, QLocale::c());
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    // SetUpPrinter runs before PrintOn so the printer takes the page's paper, margins and title,
    // which the checks below read back from the file.
    report::SetUpPrinter(page, printer);
    report::PrintOn(page, printer);

    EXPECT_EQ(testsupport::PdfInfoField(path, QStringLiteral("Pages")), QStringLiteral("1"));
    EXPECT_EQ(testsupport::PdfInfoField(path, QStringLiteral("Page size")), QStringLiteral("595 x 842 pts (A4)"));
    EXPECT_EQ(testsupport::PdfInfoField(path, QStringLiteral("Title")), QStringLiteral("学籍信息登记表"));

    const auto words = testsupport::PdfWords(path);
    struct Place {
        QString text;
        int band, x, top, pixelSize;
    };
    // Design pixels are 96 per inch and PDF points 72 per inch: about 0.2646 mm per pixel and
    // 0.3528 mm per point.
    const double mmPerPx = 25.4 / 96, mmPerPt = 25.4 / 72;
    for (const Place &p : {Place{QStringLiteral("学籍信息登记表"), 0, 304, 0, 19},
                           Place{QStringLiteral("打印时间：2024/3/5"), 0, 552, 20, 13},
                           Place{QStringLiteral("学生家庭成员及监护人信息"), 1, 284, 730, 13},
                           Place{QStringLiteral("张三"), 1, 152, 48, 13},
                           Place{QStringLiteral("110101200001011234"), 1, 508, 72, 13},
                           Place{QStringLiteral("值60"), 1, 180, 889, 13},
                           Place{QStringLiteral("71"), 1, 372, 977, 13},
                           Place{QStringLiteral("值70"), 1, 508, 977, 13},
                           Place{QStringLiteral("主管领导（签字）"), 1, 552, 1020, 13}}) {
        // NFKC folds full-width characters such as the caption's colon, so the wanted text is
        // matched in that form.
        const QString wanted = p.text.normalized(QString::NormalizationForm_KC);
        auto it = std::find_if(words.begin(), words.end(), [&](const auto &w) { return w.text == wanted; });
        ASSERT_NE(it, words.end()) << p.text.toStdString();
        // The page's top margin is 8 mm, and the body band begins below the 35-pixel title band: 8
        // + 35 × 0.2646 ≈ 17.26 mm.
        const double bandTop = 8.0 + (p.band == 1 ? 35 * mmPerPx : 0);
        // Left margin 9.5 mm plus the label's x: for the name at x 152 that is 9.5 + 40.2 ≈ 49.7
        // mm.
        EXPECT_NEAR(it->box.left() * mmPerPt, 9.5 + p.x * mmPerPx, 1.0) << p.text.toStdString();
        // The word's vertical centre is compared with the label top plus half its pixel size,
        // within 1 mm.
        EXPECT_NEAR(it->box.center().y() * mmPerPt, bandTop + (p.top + p.pixelSize / 2.0) * mmPerPx, 1.0)
            << p.text.toStdString();
    }
}

// Values are printed in a Kai face, the form in a Song face; both are embedded in the file.
TEST(RecordSheet, PrintedSheetEmbedsAKaiFaceForTheValues)
{
    QTemporaryDir dir;
    const auto fonts = [&](const QStringList &values) {
        const QString path = dir.filePath(QStringLiteral("fonts.pdf"));
        report::SavePdf(BuildRecordSheet(values, QImage(), kDate, QLocale::c()), path);
        QStringList embedded;
        const QStringList lines = testsupport::RunTool(QStringLiteral("pdffonts"), {path}).split(QLatin1Char('\n'));
        // pdffonts prints two header lines before the table, so those are skipped.
        for (const QString &line : lines.mid(2)) {
            const QStringList fields = line.simplified().split(QLatin1Char(' '));
            // The name is the first field, but the type may contain blanks, so the emb column is
            // counted from the end: emb, sub, uni and the two numbers of the object ID are the
            // last five fields; the size check skips short or blank lines.
            if (fields.size() >= 7 && fields[fields.size() - 5] == QStringLiteral("yes"))
                embedded << fields[0];
        }
        return embedded.join(QLatin1Char(' '));
    };
    const QString withValues = fonts(StudentValues());
    EXPECT_TRUE(withValues.contains(QStringLiteral("Kai"))) << withValues.toStdString();
    // The Song face is accepted under an embedded name containing either Serif or Ming.
    EXPECT_TRUE(withValues.contains(QStringLiteral("Serif")) || withValues.contains(QStringLiteral("Ming")))
        << withValues.toStdString();
    const QString withoutValues = fonts(QStringList());
    // With no values every data label is empty, so no Kai face is embedded: the Kai face enters
    // the file only through the values.
    EXPECT_FALSE(withoutValues.contains(QStringLiteral("Kai"))) << withoutValues.toStdString();
}

namespace {

// Renders at 192 dpi; At() gives the device pixel whose area lies inside design pixel (x, y)
// of the body band.
class BodyRaster {
public:
    // 192 dpi is twice the design resolution, so each design pixel covers 2 × 2 device pixels;
    // origin_ is where the body band starts on the page, in design pixels.
    explicit BodyRaster(const report::Page &page) : image_(report::RenderToImage(page, 192)), origin_(page.BandOrigin(1)) {}
    QPoint At(double x, double y) const
    {
        // Rounding up picks the first device pixel wholly inside the design pixel: with the 9.5 mm
        // margin the origin x is about 35.9, and design x 273 gives (35.9 + 273) × 2 = 617.8, so
        // device pixel 618.
        return QPoint(int(std::ceil((origin_.x() + x) * 2)), int(std::ceil((origin_.y() + y) * 2)));
    }
    QRgb Pixel(double x, double y) const { return image_.pixel(At(x, y)); }
    const QImage &image() const { return image_; }

private:
    QImage image_;
    QPointF origin_;
};

} // namespace

TEST(RecordSheet, PhotoFillsItsBoxAndNoPhotoLeavesItEmpty)
{
    const BodyRaster with(BuildRecordSheet(StudentValues(), RedPhoto(), kDate, QLocale::c()));
    const BodyRaster without(BuildRecordSheet(StudentValues(), QImage(), kDate, QLocale::c()));
    // Sampling every third pixel: the photo must fill its whole box, and without one the box must
    // stay paper white.
    for (int y = kPhotoBox.top(); y <= kPhotoBox.bottom(); y += 3)
        for (int x = kPhotoBox.left(); x <= kPhotoBox.right(); x += 3) {
            EXPECT_TRUE(Red(with.Pixel(x, y))) << x << "," << y;
            EXPECT_TRUE(White(without.Pixel(x, y))) << x << "," << y;
        }
    // The one-pixel ring around the box must hold no red, so the photo is drawn no larger than its
    // box.
    for (int y = kPhotoBox.top() - 1; y <= kPhotoBox.bottom() + 1; ++y) {
        EXPECT_FALSE(Red(with.Pixel(kPhotoBox.left() - 1, y)));
        EXPECT_FALSE(Red(with.Pixel(kPhotoBox.right() + 1, y)));
    }
    for (int x = kPhotoBox.left(); x <= kPhotoBox.right(); ++x) {
        EXPECT_FALSE(Red(with.Pixel(x, kPhotoBox.top() - 1)));
        EXPECT_FALSE(Red(with.Pixel(x, kPhotoBox.bottom() + 1)));
    }
}

namespace {

// The longest values a roster brings, each in the grid column it comes from: names with a
// middle dot, places and addresses of autonomous regions, e-mail and web addresses, work units.
std::vector<std::pair<int, QString>> LongValues()
{
    return {
        {1, QStringLiteral("买买提江·阿不都热合曼")},
        {4, QStringLiteral("新疆维吾尔自治区伊犁哈萨克自治州")},
        {5, QStringLiteral("广西壮族自治区南宁市西乡塘区")},
        {14, QStringLiteral("阿依古丽·买买提明")},
        {17, QStringLiteral("内蒙古自治区呼和浩特市赛罕区敕勒川路街道")},
        {19, QStringLiteral("钢琴十级 书法 围棋业余五段 游泳 计算机编程")},
        {28, QStringLiteral("广西壮族自治区南宁市西乡塘区大学东路100号12栋3单元502室")},
        {29, QStringLiteral("新疆维吾尔自治区乌鲁木齐市天山区解放南路街道幸福路社区88号院5号楼2单元1101室")},
        {30, QStringLiteral("宁夏回族自治区银川市兴庆区")},
        {33, QStringLiteral("mai.maitijiang.abudureheman@example-school.edu.cn")},
        {34, QStringLiteral("https://www.example-school.edu.cn/class/2019-3")},
        {42, QStringLiteral("视力残疾 肢体残疾")},
        {53, QStringLiteral("西藏自治区拉萨市城关区北京中路街道办事处吉日一巷")},
        {58, QStringLiteral("新疆生产建设兵团第四师可克达拉市")},
        {59, QStringLiteral("中国人民解放军新疆生产建设兵团第四师可克达拉市人民医院")},
        {69, QStringLiteral("内蒙古自治区锡林郭勒盟东乌珠穆沁旗乌里雅斯太镇")},
    };
}

// The inside of the value cell that shows grid column `column`, in design pixels of the body.
QRect ValueRoom(const report::Page &page, int column)
{
    // Finds the data label showing the given grid column and returns its room, the inside of its
    // cell; a null rectangle if no label shows that column.
    for (int i = 1; i <= TQR::kValueCount; ++i)
        if (TQR::ValueColumn(i) == column)
            return page.FindLabel(QStringLiteral("q%1").arg(i))->room;
    return QRect();
}

} // namespace

// A long value is kept whole inside its own cell: the rest of the sheet stays as it is, and
// every character reaches the printed page.
TEST(RecordSheet, LongValuesStayWholeInsideTheirCells)
{
    // blank differs from values only in the long columns, which are empty there, so comparing the
    // two renderings isolates the long values' ink.
    QStringList values = StudentValues(), blank = StudentValues();
    for (const auto &[column, value] : LongValues()) {
        values[column] = value;
        blank[column].clear();
    }
    const report::Page page = BuildRecordSheet(values, QImage(), kDate, QLocale::c());
    for (const auto &[column, value] : LongValues()) {
        const report::Label *label = nullptr;
        for (int i = 1; i <= TQR::kValueCount; ++i)
            if (TQR::ValueColumn(i) == column)
                label = page.FindLabel(QStringLiteral("q%1").arg(i));
        ASSERT_NE(label, nullptr);
        const report::LabelLayout layout = report::LayOutLabel(*label);
        // The layout must keep the whole value: nothing cut, the lines joined giving back the
        // exact text, and the scale no smaller than kMinFitScale.
        EXPECT_FALSE(layout.cut) << column;
        EXPECT_EQ(layout.lines.join(QString()), value) << column;
        EXPECT_GE(layout.scale, report::kMinFitScale) << column;
    }

    // Drawn, the long values change no pixel that lies wholly outside their cells.
    const BodyRaster full(page), empty(BuildRecordSheet(blank, QImage(), kDate, QLocale::c()));
    QRegion cells;
    for (const auto &entry : LongValues()) {
        const QRectF room = QRectF(ValueRoom(page, entry.first)).translated(page.BandOrigin(1));
        // Floor on the start and ceil on the end, at two device pixels per design pixel, so the
        // region takes in every device pixel the room touches.
        const QPoint from(int(std::floor(room.left() * 2)), int(std::floor(room.top() * 2)));
        const QPoint to(int(std::ceil(room.right() * 2)), int(std::ceil(room.bottom() * 2)));
        // QRect built from two points includes both corners, hence the end is moved back by one
        // pixel.
        cells += QRect(from, to - QPoint(1, 1));
    }
    int outside = 0, inside = 0;
    for (int y = 0; y < full.image().height(); ++y)
        for (int x = 0; x < full.image().width(); ++x)
            if (full.image().pixel(x, y) != empty.image().pixel(x, y))
                ++(cells.contains(QPoint(x, y)) ? inside : outside);
    // No changed pixel may lie outside the cells, and some must lie inside, or the check would
    // pass with nothing drawn.
    EXPECT_EQ(outside, 0);
    EXPECT_GT(inside, 0);

    // Printed, each cell holds its value's every character, in order.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.pdf"));
    report::SavePdf(page, path);
    const auto words = testsupport::PdfWords(path);
    // 72 points per inch over 96 pixels per inch: 0.75 points per design pixel, turning the cell
    // into the units of the extracted word boxes.
    const double ptPerPx = 72.0 / 96;
    for (const auto &[column, value] : LongValues()) {
        const QRectF cell = QRectF(ValueRoom(page, column)).translated(page.BandOrigin(1));
        const QRectF box(cell.topLeft() * ptPerPx, cell.size() * ptPerPx);
        std::vector<testsupport::PdfWord> inCell;
        // A word belongs to a cell when its centre lies inside, which copes with scaled or wrapped
        // text.
        for (const auto &word : words)
            if (box.contains(word.box.center()))
                inCell.push_back(word);
        // Reading order: a word comes first when its centre is more than 1 point higher, or when
        // both are on the same line within 1 point and it lies further left.
        std::stable_sort(inCell.begin(), inCell.end(), [](const auto &a, const auto &b) {
            return a.box.center().y() + 1 < b.box.center().y()
                   || (std::abs(a.box.center().y() - b.box.center().y()) <= 1 && a.box.left() < b.box.left());
        });
        QString printed;
        for (const auto &word : inCell)
            printed += word.text;
        // The value is folded by NFKC like the extracted words, and its blanks are removed since
        // concatenating the words drops them.
        QString expected = value.normalized(QString::NormalizationForm_KC);
        expected.remove(QLatin1Char(' '));
        EXPECT_EQ(printed, expected) << column;
    }
}

TEST(RecordSheet, NothingIsPrintedBelow291Millimetres)
{
    QStringList values = StudentValues();
    // Every value filled, plus the photo, gives the fullest sheet there is.
    for (QString &v : values)
        v = QStringLiteral("测试数据");
    const BodyRaster raster(BuildRecordSheet(values, RedPhoto(), kDate, QLocale::c()));
    const QImage &image = raster.image();
    // 291 mm at 192 dpi is 2199.6, so device row 2199 and below must hold no ink.
    int firstRow = int(291.0 / 25.4 * 192), ink = 0, lowestInk = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!White(image.pixel(x, y))) {
                lowestInk = y;
                // Counts non-white pixels at or below the limit, while lowestInk records the
                // lowest row with any ink at all.
                ink += y >= firstRow;
            }
    EXPECT_EQ(ink, 0);
    // 285 mm is row 2154: ink must reach below it, so the sheet was drawn down to the signature
    // captions and the check above is not passed by an empty page.
    EXPECT_GT(lowestInk, int(285.0 / 25.4 * 192)); // the signature captions
}

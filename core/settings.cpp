// The option words and named settings that the core reads. They hold nothing
// until the engine that runs sets them to its defaults at the start of a run.
#include "core/settings.h"

uint32_t option_word_a = 0;
uint32_t option_word_b = 0;
uint32_t option_word_c = 0;

std::string output_name;
std::string vcg_name;
std::string gml_name;
std::string dot_name;
std::string davinci_name;
std::string tags_name;
char table_separator = '\t';
std::string run_working_dir;
std::string rtf_name;
std::string html_dir;
std::string html_prefix;
std::string css_list_sheet;
std::string css_source_sheet;
std::string extra_charset;
std::string pp_output_path;

StringNode *search_type_names = nullptr;
StringNode *dump_file_names = nullptr;
StringNode *undef_names = nullptr;
StringNode *offset_type_names = nullptr;

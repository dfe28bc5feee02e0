/* Layout of a DOS .COM file: one segment, the image loaded at offset 0x100
   after the program segment prefix, storage and stack behind it.  The link
   makes an ELF file, which objcopy turns into the flat image; the linker
   leaves out unused sections only on the way to ELF. */
OUTPUT_ARCH(i386)
ENTRY(_start)

STACK_SIZE = 0x1000;

/* Code and data apart, so that the linker sees no segment that is both
   writable and executable; DOS itself makes no such distinction. */
PHDRS
{
    code PT_LOAD FLAGS(5);
    data PT_LOAD FLAGS(6);
}

SECTIONS
{
    . = 0x100;
    .text : {
        KEEP(*(.text.start))
        *(.text .text.*)
    } :code
    .rodata : {
        *(.rodata .rodata.*)
        /* Nothing here runs static constructors: there must be none. */
        __init_array_start = .;
        KEEP(*(.init_array .init_array.* .ctors .ctors.*))
        __init_array_end = .;
    } :code
    .data : {
        *(.data .data.*)
    } :data
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.* COMMON)
        . = ALIGN(4);
        . += STACK_SIZE;
        __stack_top = .;
        __bss_end = .;
    } :data
    /DISCARD/ : {
        *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.gnu.*)
    }
}

__program_paragraphs = (__stack_top + 15) / 16;

ASSERT(__init_array_start == __init_array_end, "static constructors are not supported")
ASSERT(__stack_top <= 0xfffe, "program, storage and stack exceed one 64 KiB segment")

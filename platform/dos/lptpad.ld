/* Flat binary for a DOS .COM file: one segment, the image loaded at offset
   0x100 after the program segment prefix, storage and stack behind it. */
OUTPUT_FORMAT(binary)
OUTPUT_ARCH(i386)
ENTRY(_start)

STACK_SIZE = 0x1000;

SECTIONS
{
    . = 0x100;
    .text : {
        KEEP(*(.text.start))
        *(.text .text.*)
    }
    .rodata : {
        *(.rodata .rodata.*)
        /* Nothing here runs static constructors: there must be none. */
        __init_array_start = .;
        KEEP(*(.init_array .init_array.* .ctors .ctors.*))
        __init_array_end = .;
    }
    .data : {
        *(.data .data.*)
    }
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.* COMMON)
        . = ALIGN(4);
        . += STACK_SIZE;
        __stack_top = .;
        __bss_end = .;
    }
    /DISCARD/ : {
        *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.gnu.*)
    }
}

__program_paragraphs = (__stack_top + 15) / 16;

ASSERT(__init_array_start == __init_array_end, "static constructors are not supported")
ASSERT(__stack_top <= 0xfffe, "program, storage and stack exceed one 64 KiB segment")

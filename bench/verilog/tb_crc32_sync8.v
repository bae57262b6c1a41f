// Icarus test bench: CRC-32 and CRC-16 of a file's first bytes through crc32_sync8, driven byte by byte with the ready handshake.
// Run: vvp tb_crc32_sync8.vvp +file=PATH [+limit=N]   (N defaults to 51200)
`default_nettype none

module tb_crc32_sync8;

    localparam [31:0] CRC32_INIT = 32'hFFFFFFFF;
    localparam [31:0] CRC32_POLY = 32'h04C11DB7;
    localparam [31:0] CRC16_INIT = 32'hFFFF0000;
    localparam [31:0] CRC16_POLY = 32'h10210000;

    reg         rst   = 1'b0;
    reg         clk   = 1'b0;
    reg  [31:0] poly  = 32'd0;
    reg  [31:0] init  = 32'd0;
    reg  [7:0]  data  = 8'd0;
    reg         valid = 1'b0;
    reg         load  = 1'b0;
    wire [31:0] crc;
    wire        ready;

    crc32_sync8 engine (
        .rst(rst), .clk(clk), .poly(poly), .init(init), .data(data),
        .valid(valid), .load(load), .crc(crc), .ready(ready)
    );

    reg [8*4096-1:0] path;
    integer          limit;
    integer          file;
    integer          c;
    integer          n;
    reg [31:0]       crc32_result;
    reg [31:0]       crc16_result;

    // One clock pulse; the engine's outputs have settled by the time it returns.
    task pulse_clock;
        begin
            #1 clk = 1'b1;
            #1 clk = 1'b0;
        end
    endtask

    // A healthy engine is ready again after 8 pulses; a stuck one must not hang the run.
    localparam STUCK_PULSES = 64;
    integer pulses;

    task crc32_byte_out(input [7:0] byte_in);
        begin
            data  = byte_in;
            valid = 1'b1;
            pulse_clock;
            valid = 1'b0;
            pulses = 0;
            while (ready !== 1'b1) begin
                if (pulses == STUCK_PULSES) begin
                    $display("Engine not ready after %0d clock pulses", STUCK_PULSES);
                    $finish_and_return(3);
                end
                pulse_clock;
                pulses = pulses + 1;
            end
            // The next latching edge reloads the register from init, so init carries the running CRC.
            init = crc;
        end
    endtask

    // CRC of the first limit bytes of the file; stops early at its end.
    task crc_file_calc(input [31:0] init_value, input [31:0] poly_value, output [31:0] result);
        begin
            file = $fopen(path, "rb");
            if (file == 0) begin
                $display("Can't open data file");
                $finish_and_return(1);
            end
            poly = poly_value;
            init = init_value;
            load = 1'b1;
            pulse_clock;
            n = 0;
            c = 0;
            while (n < limit && c >= 0) begin
                c = $fgetc(file);
                if (c >= 0) begin
                    crc32_byte_out(c[7:0]);
                    n = n + 1;
                end
            end
            $fclose(file);
            result = crc;
        end
    endtask

    // Upper-case hexadecimal, zero-padded, as the test bench's report prints it.
    function [8*8-1:0] hex;
        input [31:0] value;
        input integer digits;
        integer i;
        reg [3:0] nibble;
        begin
            hex = "";
            for (i = digits - 1; i >= 0; i = i - 1) begin
                nibble = value[4*i +: 4];
                hex = {hex[8*7-1:0], nibble < 10 ? 8'd48 + nibble : 8'd55 + nibble};
            end
        end
    endfunction

    // A count of bytes written in decimal digits, as the text of a plusarg holds it (right-aligned, zeros
    // before it). Anything else, an empty text or a count past 2^31 - 1, is not one.
    reg [8*32-1:0] limit_text;
    reg            limit_good;
    integer        k;
    reg [7:0]      digit;
    task parse_count(input [8*32-1:0] text, output integer value, output good);
        reg started;
        begin
            value = 0;
            good = 1'b1;
            started = 1'b0;
            for (k = 31; k >= 0; k = k - 1) begin
                digit = text[8*k +: 8];
                if (digit != 8'd0 || started) begin
                    started = 1'b1;
                    if (digit < "0" || digit > "9" || value > 214748364) good = 1'b0;
                    else value = value * 10 + (digit - "0");
                end
            end
            if (!started || value < 0) good = 1'b0;
        end
    endtask

    initial begin
        if (!$value$plusargs("file=%s", path)) begin
            $display("usage: vvp tb_crc32_sync8.vvp +file=PATH [+limit=N]");
            $finish_and_return(2);
        end
        limit = 51200;
        if ($value$plusargs("limit=%s", limit_text)) begin
            parse_count(limit_text, limit, limit_good);
            if (!limit_good) begin
                $display("+limit=%0s is not a count of bytes", limit_text);
                $finish_and_return(2);
            end
        end

        rst = 1'b1;
        pulse_clock;
        pulse_clock;
        rst = 1'b0;

        crc_file_calc(CRC32_INIT, CRC32_POLY, crc32_result);
        crc_file_calc(CRC16_INIT, CRC16_POLY, crc16_result);
        $display("CRC32 = %0s", hex(crc32_result, 8));
        $display("CRC16 = %0s", hex({16'd0, crc16_result[31:16]}, 4));
        $finish(0);
    end

endmodule

`default_nettype wire

// Icarus test bench: crc_board against a host that runs the exchanges over its serial line, at a bit rate of its own.
// Run: vvp tb_crc_board.vvp [+offset_permille=N]   (N > 0: the host is N per mille slower than the board)
// Compile with -Ptb_crc_board.CLKS_PER_BIT=K for other settings than 104.
`default_nettype none
`timescale 1ns / 1ps

module tb_crc_board;

    parameter integer CLKS_PER_BIT = 104;

    localparam real CLOCK_NS = 10.0;
    localparam [31:0] CRC32_POLY = 32'h04C11DB7;
    localparam [31:0] CRC32_INIT = 32'hFFFFFFFF;
    localparam [31:0] CRC16_POLY = 32'h10210000;
    localparam [31:0] CRC16_INIT = 32'hFFFF0000;
    localparam integer QUIET_BITS = 6;
    localparam integer BREAK_BITS = 24;      // a little over the board's 20
    localparam integer ANSWER_WAIT_BITS = 80;

    reg  clk   = 1'b0;
    reg  rx    = 1'b1;
    reg  rts_n = 1'b0;
    wire tx;
    wire cts_n;

    crc_board #(.CLKS_PER_BIT(CLKS_PER_BIT)) board (
        .clk(clk), .rx(rx), .tx(tx), .cts_n(cts_n), .rts_n(rts_n)
    );

    always #(CLOCK_NS / 2.0) clk = ~clk;

    integer offset_permille;
    real    host_bit_ns;
    integer failures = 0;

    // ---- the host's receiver: every byte the board sends, with its stop bit checked ----
    reg [7:0] received [0:63];
    integer   received_count = 0;
    integer   frame_errors = 0;
    reg [7:0] shifter;
    integer   k;

    always @(negedge tx) begin
        #(host_bit_ns * 0.5);
        if (tx == 1'b0) begin
            for (k = 0; k < 8; k = k + 1) begin
                #(host_bit_ns);
                shifter = {tx, shifter[7:1]};
            end
            #(host_bit_ns);
            if (tx != 1'b1) frame_errors = frame_errors + 1;
            if (received_count < 64) received[received_count] = shifter;
            received_count = received_count + 1;
        end
    end

    // ---- the host's transmitter ----
    integer cts_refusals = 0;  // bytes the host had to hold back although the board should take them

    task line_for_bits(input level, input integer bits);
        begin
            rx = level;
            #(host_bit_ns * bits);
        end
    endtask

    task send_frame(input [7:0] value, input stop_level);
        integer b;
        begin
            if (cts_n) cts_refusals = cts_refusals + 1;
            while (cts_n) #(CLOCK_NS);
            line_for_bits(1'b0, 1);
            for (b = 0; b < 8; b = b + 1) line_for_bits(value[b], 1);
            line_for_bits(stop_level, 1);
            rx = 1'b1;
        end
    endtask

    task send_byte(input [7:0] value);
        send_frame(value, 1'b1);
    endtask

    task send_break(input integer bits);
        begin
            line_for_bits(1'b1, QUIET_BITS);
            line_for_bits(1'b0, bits);
            line_for_bits(1'b1, QUIET_BITS);
        end
    endtask

    task send_word(input [31:0] value);
        begin
            send_byte(value[31:24]);
            send_byte(value[23:16]);
            send_byte(value[15:8]);
            send_byte(value[7:0]);
        end
    endtask

    // ---- the exchange's data and the CRC it must give ----
    reg [7:0] payload [0:1023];
    integer   payload_count;

    function [31:0] reference_crc(input [31:0] poly, input [31:0] init, input integer count);
        integer n, b;
        reg [31:0] crc;
        begin
            crc = init;
            for (n = 0; n < count; n = n + 1)
                for (b = 7; b >= 0; b = b - 1)
                    crc = {crc[30:0], 1'b0} ^ ((crc[31] ^ payload[n][b]) ? poly : 32'd0);
            reference_crc = crc;
        end
    endfunction

    task check(input ok, input [8*64-1:0] what);
        begin
            if (!ok) begin
                failures = failures + 1;
                $display("FAIL (%0d clocks per bit, host %0d per mille off): %0s", CLKS_PER_BIT, offset_permille, what);
            end
        end
    endtask

    task send_payload;
        integer n;
        for (n = 0; n < payload_count; n = n + 1) send_byte(payload[n]);
    endtask

    // Waits for the answer after the closing break; result is valid if 4 bytes came.
    task read_result(output [31:0] result, output integer count);
        begin
            #(host_bit_ns * ANSWER_WAIT_BITS);
            count  = received_count;
            result = {received[0], received[1], received[2], received[3]};
        end
    endtask

    task expect_result(input [31:0] expected, input [8*64-1:0] what);
        reg [31:0] result;
        integer    count;
        begin
            read_result(result, count);
            check(count == 4 && frame_errors == 0, what);
            check(count != 4 || result == expected, what);
            if (count == 4 && result != expected)
                $display("  got %08h, expected %08h", result, expected);
            if (count != 4) $display("  %0d result bytes", count);
        end
    endtask

    // One computation as the host program runs it, with the payload's bytes as data.
    task exchange(input [31:0] poly, input [31:0] init, input [8*64-1:0] what);
        begin
            received_count = 0;
            send_break(BREAK_BITS);
            send_word(poly);
            send_word(init);
            send_payload;
            check(received_count == 0, "nothing comes back before the closing break");
            received_count = 0;
            send_break(BREAK_BITS);
            expect_result(reference_crc(poly, init, payload_count), what);
        end
    endtask

    task check_string;
        begin
            payload[0] = "1"; payload[1] = "2"; payload[2] = "3"; payload[3] = "4"; payload[4] = "5";
            payload[5] = "6"; payload[6] = "7"; payload[7] = "8"; payload[8] = "9";
            payload_count = 9;
        end
    endtask

    task random_payload(input integer count);
        integer n;
        begin
            for (n = 0; n < count; n = n + 1) payload[n] = $random;
            payload_count = count;
        end
    endtask

    reg [31:0] result;
    integer    count;
    integer    n;

    initial begin
        if (!$value$plusargs("offset_permille=%d", offset_permille)) offset_permille = 0;
        host_bit_ns = CLOCK_NS * CLKS_PER_BIT * (1000.0 + offset_permille) / 1000.0;
        #(CLOCK_NS * 20);

        check_string;
        check(reference_crc(CRC32_POLY, CRC32_INIT, 9) == 32'h0376E6E7, "the bench's reference CRC-32");
        exchange(CRC32_POLY, CRC32_INIT, "CRC-32/MPEG-2 of 123456789");
        check(received[0] == 8'h03 && received[3] == 8'hE7, "CRC-32 bytes most significant first");
        exchange(CRC16_POLY, CRC16_INIT, "CRC-16 of 123456789");
        check({received[0], received[1], received[2], received[3]} == 32'h29B10000, "CRC-16 is 29B10000");

        payload_count = 0;
        exchange(CRC32_POLY, 32'h12345678, "a header without data answers init");

        random_payload(CLKS_PER_BIT > 20 ? 150 : 600);
        for (n = 0; n < 12; n = n + 1) payload[n] = n < 6 ? 8'h00 : 8'hFF;
        exchange(32'h1EDC6F41, 32'hA5A5A5A5, "random data, back to back");

        // A low stretch shorter than a break inside the header is a dropped byte, no fresh start.
        check_string;
        send_break(BREAK_BITS);
        send_word(CRC32_POLY);
        send_byte(8'hFF);
        line_for_bits(1'b0, 14);
        line_for_bits(1'b1, 2);
        send_byte(8'hFF); send_byte(8'hFF); send_byte(8'hFF);
        send_payload;
        received_count = 0;
        send_break(BREAK_BITS);
        expect_result(32'h0376E6E7, "a 14-bit low stretch is no break");

        // A byte whose stop bit is low is dropped.
        check_string;
        send_break(BREAK_BITS);
        send_word(CRC32_POLY);
        send_word(CRC32_INIT);
        send_byte(payload[0]);
        send_frame(8'h5A, 1'b0);
        line_for_bits(1'b1, 2);
        for (n = 1; n < 9; n = n + 1) send_byte(payload[n]);
        received_count = 0;
        send_break(BREAK_BITS);
        expect_result(32'h0376E6E7, "a byte with a low stop bit is dropped");

        // A break after part of a header is no computation: no answer, and the next exchange is whole.
        send_break(BREAK_BITS);
        send_word(CRC32_POLY);
        send_byte(8'hFF);
        received_count = 0;
        send_break(BREAK_BITS);
        read_result(result, count);
        check(count == 0, "no answer after a partial header");
        check_string;
        exchange(CRC32_POLY, CRC32_INIT, "an exchange after a partial header");

        // A long break counts as one.
        check_string;
        send_break(3000);
        send_word(CRC16_POLY);
        send_word(CRC16_INIT);
        send_payload;
        received_count = 0;
        send_break(3000);
        expect_result(32'h29B10000, "long breaks");

        // The result waits for the host's RTS; CTS is held high meanwhile.
        check_string;
        send_break(BREAK_BITS);
        send_word(CRC32_POLY);
        send_word(CRC32_INIT);
        send_payload;
        received_count = 0;
        rts_n = 1'b1;
        send_break(BREAK_BITS);
        #(host_bit_ns * ANSWER_WAIT_BITS);
        check(received_count == 0, "no result byte starts while rts_n is high");
        check(cts_n == 1'b1, "cts_n is high while a result waits");
        rts_n = 1'b0;
        expect_result(32'h0376E6E7, "the result once rts_n falls");
        check(cts_n == 1'b0, "cts_n is low again after the result");

        // RTS raised after the first result byte holds the rest back.
        send_break(BREAK_BITS);
        send_word(CRC32_POLY);
        send_word(CRC32_INIT);
        send_payload;
        received_count = 0;
        send_break(BREAK_BITS);
        wait (received_count == 1);
        rts_n = 1'b1;
        #(host_bit_ns * ANSWER_WAIT_BITS);
        check(received_count <= 2, "rts_n high stops the result between bytes");
        rts_n = 1'b0;
        #(host_bit_ns * ANSWER_WAIT_BITS);
        check(received_count == 4 && {received[0], received[1], received[2], received[3]} == 32'h0376E6E7,
              "the held result goes on once rts_n falls");

        // A break while a result waits for RTS drops it and starts afresh.
        send_break(BREAK_BITS);
        send_word(CRC32_POLY);
        send_word(CRC32_INIT);
        send_payload;
        rts_n = 1'b1;
        send_break(BREAK_BITS);
        send_break(BREAK_BITS);
        received_count = 0;
        rts_n = 1'b0;
        #(host_bit_ns * ANSWER_WAIT_BITS);
        check(received_count == 0, "a break drops a result that waits");
        exchange(CRC16_POLY, CRC16_INIT, "an exchange after a dropped result");

        check(cts_refusals == 0, "cts_n low whenever the host sends");
        check(frame_errors == 0, "every result byte has its stop bit");
        if (failures == 0) $display("PASS: %0d clocks per bit, host %0d per mille off", CLKS_PER_BIT, offset_permille);
        else $fatal(1, "%0d checks failed", failures);
        $finish;
    end

    // A board that never answers must not hang the run: the cases take some 12,000 bit times.
    initial begin
        #(CLOCK_NS);
        #(host_bit_ns * 40000);
        $fatal(1, "FAIL: the bench ran out of time");
    end

endmodule

`default_nettype wire
